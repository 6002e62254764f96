/*
 * Declares Low(), whose result High() adds to that of Side().
 */
#pragma once
int Low();
