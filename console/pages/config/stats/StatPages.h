#pragma once
// Registers the statistics and known-objects sub-pages of the
// Configuration page (the program body calls it).
class TConfigSubPages;

void RegisterStatisticsSubPages(TConfigSubPages& subPages);
