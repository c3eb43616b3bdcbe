#pragma once
// Builds the five resource databases from the UTF-8 sources in resources/catalogue.
//
// Sources are tab-separated, one row a line, the first line naming the columns; lines starting
// with '#' are comments. In a cell, \n, \r, \t and \\ stand for line feed, carriage return, tab
// and backslash. Translated tables end in the columns zh_CN, zh_TW and en, which become rows in
// code pages 936 (GBK), 950 (Big5) and 437; an empty cell adds no row in that code page. A text
// that the code page cannot hold stops the build with the file and line.
#include <string>

// Writes resource.db, resource.cli, resource.svr, resource.vcl and resource.fld into `outDir`
// from the sources in `sourceDir`; throws std::runtime_error on any failure.
void BuildResourceDatabases(const std::string& sourceDir, const std::string& outDir);
