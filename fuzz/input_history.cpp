// The history file: a header line, then one record per input: its length (4 bytes, little-endian) and its
// bytes. A record is written before its input runs, so after a crash the file ends with the input that ran
// into the fault.
#include "input_history.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace velto::fuzz
{
namespace
{

constexpr char kHeader[] = "velto fuzz history 1\n";
constexpr std::size_t kHeaderLength = sizeof kHeader - 1;

bool writeAll(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

/// The history file of this process, opened at the first input; -1 when no history is kept.
int historyFile(const char* harness)
{
    static const int fd = [harness]
    {
        const char* folder = std::getenv("VELTO_FUZZ_HISTORY");
        if (folder == nullptr || folder[0] == '\0')
            return -1;
        const std::string path =
            std::string(folder) + "/" + harness + "-" + std::to_string(getpid()) + ".history";
        const int opened = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (opened < 0 || !writeAll(opened, reinterpret_cast<const uint8_t*>(kHeader), kHeaderLength))
            std::abort(); // asked for a history that cannot be kept: a finding would not replay
        return opened;
    }();
    return fd;
}

} // namespace

void recordInput(const char* harness, const uint8_t* data, std::size_t size)
{
    const int fd = historyFile(harness);
    if (fd < 0)
        return;
    std::vector<uint8_t> record(4 + size);
    for (std::size_t i = 0; i < 4; ++i)
        record[i] = static_cast<uint8_t>(size >> (8 * i));
    std::copy(data, data + size, record.begin() + 4);
    if (!writeAll(fd, record.data(), record.size()))
        std::abort();
}

bool replayHistory(const std::string& path, const std::function<void(const uint8_t*, std::size_t)>& run,
                   std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < kHeaderLength || std::memcmp(bytes.data(), kHeader, kHeaderLength) != 0)
    {
        error = path + " is not a fuzz history";
        return false;
    }
    std::size_t at = kHeaderLength;
    while (at < bytes.size())
    {
        if (bytes.size() - at < 4)
        {
            error = "a record's length is cut short";
            return false;
        }
        const std::size_t length =
            static_cast<std::size_t>(bytes[at]) | static_cast<std::size_t>(bytes[at + 1]) << 8 |
            static_cast<std::size_t>(bytes[at + 2]) << 16 | static_cast<std::size_t>(bytes[at + 3]) << 24;
        at += 4;
        if (length > bytes.size() - at)
        {
            error = "a record is cut short";
            return false;
        }
        run(bytes.data() + at, length);
        at += length;
    }
    return true;
}

} // namespace velto::fuzz
