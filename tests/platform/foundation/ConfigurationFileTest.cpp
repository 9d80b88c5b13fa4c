/*
 * Tests how ConfigurationFile builds its values in three layers: a non-empty environment variable
 * under the test prefix beats the JSON file, which beats the built-in default. Each test makes a
 * fresh temporary folder and shapes Services.json there. It then constructs ConfigurationFile and
 * checks valueForKey, the file written back, and the console lines that ConsoleCapture collects. A
 * file that fails to parse is moved aside beside the configuration and replaced, while one that
 * cannot be read at all is left in place. The console checks make sure file contents and rejected
 * values never show there.
 */
#include "platform/foundation/ConfigurationFile.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// Order matters: the first test expects the written file to list these keys in exactly this order.
const std::vector<ConfigurationDefault> defaults{
    {"SERVICE_BASE_URL", "https://api.example.com"},
    {"APP_KEY", "default-key"},
    {"PRIVATE_KEY", "default-private"},
};
// Prepended to each key to form its environment variable name, so APP_KEY is read from
// CONFIGURATION_FILE_TEST_APP_KEY.
constexpr const char* prefix = "CONFIGURATION_FILE_TEST_";

// Every file of the folder other than the configuration itself.
std::vector<std::string> asideFiles(const TemporaryFolder& folder) {
    std::vector<std::string> names;
    // Anything not named Services.json counts, so the malformed-file test can find the moved copy
    // without knowing the name it was given.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename() != "Services.json") names.push_back(entry.path().filename());
    return names;
}

TEST(ConfigurationFileTest, MissingFileIsWrittenWithTheDefaultsInTheirOrder) {
    TemporaryFolder folder;
    const std::string path = folder.file("Services.json");
    ConfigurationFile configuration(path, prefix, defaults);

    for (const auto& entry : defaults)
        EXPECT_EQ(configuration.valueForKey(entry.key), entry.value);
    // Parsed as ordered_json so items() yields the keys in file order rather than sorted, which
    // the order check needs.
    const auto written = nlohmann::ordered_json::parse(readTextFile(path));
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"SERVICE_BASE_URL", "APP_KEY", "PRIVATE_KEY"}));
    EXPECT_EQ(written["APP_KEY"], "default-key");
    // Only the permission bits are compared: 0600 is owner read and write, with nothing for group
    // or others.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(ConfigurationFileTest, EnvironmentOverridesTheFileWhichOverridesTheDefault) {
    TemporaryFolder folder;
    const std::string path = folder.file("Services.json");
    writeTextFile(path,
                  R"({"SERVICE_BASE_URL": "http://127.0.0.1:8080", "APP_KEY": "file-key", "EXTRA": "kept"})");
    // Overrides the file's address for reading only; the file keeps its own value, as checked
    // below.
    ScopedEnvironmentVariable service(std::string(prefix) + "SERVICE_BASE_URL", "http://127.0.0.1:9090");
    ScopedEnvironmentVariable empty(std::string(prefix) + "APP_KEY", "");

    ConfigurationFile configuration(path, prefix, defaults);

    EXPECT_EQ(configuration.valueForKey("SERVICE_BASE_URL"), "http://127.0.0.1:9090");
    EXPECT_EQ(configuration.valueForKey("APP_KEY"), "file-key"); // an empty variable overrides nothing
    EXPECT_EQ(configuration.valueForKey("PRIVATE_KEY"), "default-private");
    // The missing key is added; the environment's value and unknown keys do not change the file.
    const auto written = nlohmann::json::parse(readTextFile(path));
    EXPECT_EQ(written["SERVICE_BASE_URL"], "http://127.0.0.1:8080");
    EXPECT_EQ(written["PRIVATE_KEY"], "default-private");
    EXPECT_EQ(written["EXTRA"], "kept");
}

TEST(ConfigurationFileTest, MalformedFileIsMovedAsideWithoutPrintingItsText) {
    const std::string secret = "hunter2-private-value";
    // A file nested 50,000 levels deep parses as JSON, but no start could walk it.
    const std::string deep = "{\"PRIVATE_KEY\": \"" + secret + "\", \"x\": " + std::string(50000, '[') +
                             std::string(50000, ']') + "}";
    // Five malformed texts: a cut-off object, an array, a bare string, an empty file and the deep
    // nesting. Each holds the secret where it can, so any echo of the text would show in the
    // console.
    for (const std::string& text : {"{\"PRIVATE_KEY\": \"" + secret + "\", ", "[\"" + secret + "\"]",
                                    "\"" + secret + "\"", std::string(), deep}) {
        // A fresh folder per case, so asideFiles sees exactly one moved copy.
        TemporaryFolder folder;
        const std::string path = folder.file("Services.json");
        writeTextFile(path, text);
        ConsoleCapture console;

        ConfigurationFile configuration(path, prefix, defaults);

        // Only the first 60 characters are printed on failure, which keeps the 100,000-bracket
        // case readable.
        EXPECT_EQ(configuration.valueForKey("PRIVATE_KEY"), "default-private") << text.substr(0, 60);
        EXPECT_TRUE(console.contains("moved aside")) << text.substr(0, 60);
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        const auto aside = asideFiles(folder);
        ASSERT_EQ(aside.size(), 1u) << text.substr(0, 60);
        // The moved copy keeps the original bytes exactly, and the new file written in its place
        // holds the defaults.
        EXPECT_EQ(readTextFile(folder.file(aside.front())), text);
        EXPECT_EQ(nlohmann::json::parse(readTextFile(path))["PRIVATE_KEY"], "default-private");
    }
}

TEST(ConfigurationFileTest, FileThatCannotBeReadIsLeftAsItIs) {
    TemporaryFolder folder;
    const std::string path = folder.file("Services.json");
    // A directory stands at the configuration's path: it exists but cannot be read as text, which
    // is handled apart from bad JSON.
    std::filesystem::create_directory(path);
    ConsoleCapture console;

    ConfigurationFile configuration(path, prefix, defaults);

    EXPECT_EQ(configuration.valueForKey("APP_KEY"), "default-key");
    EXPECT_TRUE(console.contains("could not be read"));
    // The folder is neither moved nor replaced, and no aside copy appears.
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(asideFiles(folder).empty());
}

TEST(ConfigurationFileTest, ValueThatIsNotTextKeepsItsDefaultAndOnlyItsKeyIsNamed) {
    TemporaryFolder folder;
    const std::string path = folder.file("Services.json");
    // A number and an object stand where text is expected. Each such key falls back on its own,
    // while PRIVATE_KEY, a string, is still taken from the file.
    writeTextFile(path,
                  R"({"SERVICE_BASE_URL": 31337, "APP_KEY": {"nested": "x"}, "PRIVATE_KEY": "from-file"})");
    ConsoleCapture console;

    ConfigurationFile configuration(path, prefix, defaults);

    EXPECT_EQ(configuration.valueForKey("SERVICE_BASE_URL"), "https://api.example.com");
    EXPECT_EQ(configuration.valueForKey("APP_KEY"), "default-key");
    EXPECT_EQ(configuration.valueForKey("PRIVATE_KEY"), "from-file");
    EXPECT_TRUE(console.contains("SERVICE_BASE_URL is not text"));
    EXPECT_TRUE(console.contains("APP_KEY is not text"));
    // Neither the rejected value nor an accepted one is echoed; the message names only the key.
    EXPECT_FALSE(console.contains("31337"));
    EXPECT_FALSE(console.contains("from-file"));
}

} // namespace
