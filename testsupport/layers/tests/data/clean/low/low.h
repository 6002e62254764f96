/*
 * Declares the function that High() calls across the library border.
 */
#pragma once
int Low();
