/*
 * Test plumbing for the decryption tests: a temporary folder that deletes itself with its
 * contents, a runner that starts an external program without a shell and sends its standard output
 * to a file, and readers that turn a file or a whole folder tree into strings that tests can
 * compare.
 */
#include "TestFolders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tarnwick::testing {

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created folder's
    // path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps the destructor from throwing; a failed removal is silently
    // left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::Sub(const std::string& name) const {
    const std::string sub = path_ + "/" + name;
    // An existing folder is not an error, so Sub can be called twice with the same name.
    std::filesystem::create_directories(sub);
    return sub;
}

int RunTool(const std::vector<std::string>& arguments, const std::string& outputFile) {
    std::vector<char*> argv;
    // The pointers point into the callers' strings, which outlive the spawn; the null at the end
    // terminates argv as exec requires.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawnp looks up argv[0] on PATH, and the child gets this process's environment.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A child killed by a signal counts as -1, the same as one that never ran.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened reads as an empty string.
    content << in.rdbuf();
    return content.str();
}

std::map<std::string, std::string> FilesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        // Only regular files are listed, so empty folders make no difference when two trees are
        // compared.
        if (item.is_regular_file()) {
            files[std::filesystem::relative(item.path(), root).string()] = ReadAll(item.path());
        }
    }
    return files;
}

}  // namespace tarnwick::testing
