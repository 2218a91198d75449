#pragma once
// Scratch folders, tool runs and file comparisons for the decryption tests.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the scope.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string Sub(const std::string& name) const;  // creates it

private:
    std::string path_;
};

// Runs a program with arguments (no shell), its standard output going to outputFile and its
// errors discarded; returns its exit status or -1 when it could not run.
int RunTool(const std::vector<std::string>& arguments, const std::string& outputFile = "/dev/null");

// The whole content of a file.
std::string ReadAll(const std::string& path);

// Relative path -> content of every regular file under root.
std::map<std::string, std::string> FilesUnder(const std::string& root);

}  // namespace tarnwick::testing
