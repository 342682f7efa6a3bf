// A temporary directory for one test, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The directory, without a trailing separator.
    const std::string& Path() const { return m_path; }
    /// Path() + "/" + name.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

/// Reads a whole file into a string ("" when missing).
std::string ReadFileBytes(const std::string& path);
/// Writes a string to a file, replacing it.
void WriteFileBytes(const std::string& path, const std::string& data);
/// Copies a file.
void CopyFile(const std::string& from, const std::string& to);

}  // namespace testsupport
