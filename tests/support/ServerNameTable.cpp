#include "support/ServerNameTable.h"

#include "support/TemporaryFolder.h"

#include <filesystem>

namespace {

std::string nameOf(ServerName name) {
    switch (name) {
    case ServerName::NotUTF8BesideLookAlike:
        return "NotUTF8BesideLookAlike";
    case ServerName::NotUTF8Alone:
        return "NotUTF8Alone";
    case ServerName::EscapedSlash:
        return "EscapedSlash";
    }
    return "?";
}

std::string nameOf(NameStep step) {
    switch (step) {
    case NameStep::DownloadFile:
        return "DownloadFile";
    case NameStep::DeleteFile:
        return "DeleteFile";
    case NameStep::DeleteFolder:
        return "DeleteFolder";
    case NameStep::DownloadTree:
        return "DownloadTree";
    case NameStep::OpenFolder:
        return "OpenFolder";
    }
    return "?";
}

} // namespace

bool isFolderStep(NameStep step) {
    return step == NameStep::DeleteFolder || step == NameStep::DownloadTree || step == NameStep::OpenFolder;
}

void putEntryForStep(NameStep step, const std::string& path, const std::string& inner,
                     const std::string& contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (isFolderStep(step)) {
        std::filesystem::create_directories(path);
        writeTextFile(path + "/" + inner, contents);
    } else {
        writeTextFile(path, contents);
    }
}

std::map<std::string, std::string> filesBeneath(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files[fs::relative(item.path(), folder).string()] = readTextFile(item.path());
    return files;
}

const std::vector<ServerNameCase>& serverNameTable() {
    static const std::vector<ServerNameCase> table = [] {
        std::vector<ServerNameCase> cases;
        for (const auto step : {NameStep::DownloadFile, NameStep::DeleteFile, NameStep::DeleteFolder,
                                NameStep::DownloadTree, NameStep::OpenFolder})
            for (const auto name :
                 {ServerName::NotUTF8BesideLookAlike, ServerName::NotUTF8Alone, ServerName::EscapedSlash})
                cases.push_back({name, step, nameOf(step) + "_" + nameOf(name)});
        return cases;
    }();
    return table;
}

void PrintTo(const ServerNameCase& nameCase, std::ostream* out) {
    *out << nameCase.testName;
}
