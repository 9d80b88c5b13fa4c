#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Names a server lists that a road could take for another, run against every road that meets such names
// as one table: the same cases, each road a column (a parameterized test over serverNameTable()). A cell
// acts on one listed entry and checks, on the server's own folder (or in its request log), that exactly
// that entry was acted on and its look-alike was not touched.
enum class ServerName {
    NotUTF8BesideLookAlike, // "caf\xE9" (Latin-1) beside "cafÈ" (UTF-8), the text the Latin-1 name shows
    NotUTF8Alone,           // "caf\xE9" and nothing like it
    EscapedSlash,           // one name holding "/" as the server escapes it ("sub%2Fx") beside "sub/x"
};

enum class NameStep { DownloadFile, DeleteFile, DeleteFolder, DownloadTree, OpenFolder };

struct ServerNameCase {
    ServerName name;
    NameStep step;
    std::string testName; // e.g. "DownloadFile_NotUTF8Alone"
};

// Whether the step acts on a folder (else on a file).
bool isFolderStep(NameStep step);

// Puts the entry of a cell's step on the server's disk at path: a file of the contents, or a folder
// holding a file of them named inner (made with any folders above it).
void putEntryForStep(NameStep step, const std::string& path, const std::string& inner,
                     const std::string& contents);

// Every file beneath the folder, by its path there, with its contents: what a cell compares before and
// after its step.
std::map<std::string, std::string> filesBeneath(const std::string& folder);

// Every step with every kind of name.
const std::vector<ServerNameCase>& serverNameTable();

// For INSTANTIATE_TEST_SUITE_P: the case's name as the test's name.
struct ServerNameCaseName {
    std::string operator()(const testing::TestParamInfo<ServerNameCase>& info) const {
        return info.param.testName;
    }
};

void PrintTo(const ServerNameCase& nameCase, std::ostream* out);

// The contents a cell gives the entry acted on and its look-alike, so what arrives or stays tells them
// apart; a folder holds one file of its own name.
inline constexpr const char* actedOnContents = "the entry acted on";
inline constexpr const char* lookAlikeContents = "its look-alike";
inline constexpr const char* actedOnInnerFile = "in-acted-on.mp3";
inline constexpr const char* lookAlikeInnerFile = "in-look-alike.mp3";
