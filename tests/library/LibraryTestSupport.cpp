#include "library/LibraryTestSupport.h"

#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

std::vector<std::string> namesOf(const std::vector<std::shared_ptr<File>>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file->nameWithExtension());
    return names;
}

void writeFileOfSize(const std::string& path, std::size_t size) { writeTextFile(path, std::string(size, 'x')); }

void writeFilesInCreationOrder(const std::vector<SizedFile>& files) {
    std::optional<Date> previous;
    for (const auto& file : files) {
        for (int attempt = 0;; ++attempt) {
            ASSERT_LT(attempt, 1000) << "the file system's clock does not move";
            writeFileOfSize(file.path, file.size);
            const auto created = File(URL::fileURLWithPath(file.path)).creationDate();
            ASSERT_TRUE(created) << "the file system records no creation date";
            if (!previous || *created > *previous) {
                previous = created;
                break;
            }
            std::filesystem::remove(file.path);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}
