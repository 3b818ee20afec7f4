// Whole small files for tests. Reading or writing raises std::runtime_error
// naming the file when it fails, so that a test never compares against the
// empty text of a file that could not be read.
#pragma once

#include <string>
#include <vector>

std::string ReadBytes(const std::wstring& fileName);
// Creates or replaces the file; its folder must exist.
void WriteBytes(const std::wstring& fileName, const std::string& bytes);
// True when a file (not a folder) of that name exists.
bool IsFile(const std::wstring& fileName);
bool IsFolder(const std::wstring& name);
// Every file and folder below the folder by its path relative to it (the
// system's separator), sorted.
std::vector<std::wstring> Tree(const std::wstring& folder);
