#include "support/ServerNameTable.h"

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
