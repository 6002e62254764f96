#pragma once
// Registers the file editor and search path sub-pages of the
// Configuration page.
class TConfigSubPages;

void RegisterFilePages(TConfigSubPages& subPages);
