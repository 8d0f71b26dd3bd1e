// Small file helpers of the runner: whole-file reads and the reasons of
// failures, worded for the one-line messages.
#pragma once

#include <string>

// Reads every byte of a regular file. false with a reason ("cannot open: No
// such file or directory", "is a directory") otherwise.
bool ReadWholeFile(const char* path, std::string& out, std::string& reason);
// Whether the file opens for reading; false with a reason as above.
bool CheckReadable(const char* path, std::string& reason);
// The reason of the last failed call, from errno.
std::string ErrnoReason(const char* what);
// "korvex-headless: <option> <file>: <reason>" on standard error.
void ReportFileError(const char* option, const std::string& path, const std::string& reason);
