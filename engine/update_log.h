#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fondrest {

// An input/output error of the update log, carrying the system's wording.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The update log: one entry for every batch the server refuses.
//
// Each entry is an empty line, "ERROR" and the batch text, every line ending
// in CR LF, in the single-byte code page. The file holds whole entries only:
// an entry goes to the file in one write and reaches the disk before
// writeFailureEntry returns, and a write that fails part-way is taken back,
// so a later entry follows the last whole one directly.
class UpdateLog {
public:
    UpdateLog() = default;
    UpdateLog(const UpdateLog&) = delete;
    UpdateLog& operator=(const UpdateLog&) = delete;
    ~UpdateLog();

    // Creates the file anew (an existing one is emptied). Refused, with the
    // file left as it is: a symbolic link in its place (not followed), a file
    // that has other names as well (hard links: emptying it would empty them),
    // anything that is not a plain file. Throws IoError naming the path.
    void create(const std::filesystem::path& path);

    // Writes one failure entry; ansiBatchText is the batch text already in
    // the single-byte code page, lines joined by CR LF. Throws IoError when
    // the log is not open or the entry cannot be written whole and synced;
    // the file then ends where it ended before.
    void writeFailureEntry(const std::string& ansiBatchText);

    // Closes the file. Throws IoError when it is not open or cannot be closed.
    void close();

    bool isOpen() const { return m_fd >= 0; }
    const std::filesystem::path& path() const { return m_path; }

private:
    int m_fd = -1;               // the descriptor of the platform block in update_log.cpp
    std::uint64_t m_size = 0;    // the end of the last whole entry
    bool m_tailLeft = false;     // a failed write could not be taken back yet
    std::filesystem::path m_path;
};

} // namespace fondrest
