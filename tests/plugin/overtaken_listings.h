// OvertakenListings — while it lives, every listing of a folder, on any thread of the process (the timer's
// rescans read on the background thread), also yields the name of a waiting change of each given shared file
// that is not there, as when a merge of another instance takes a change between a reader's listing and its
// open. So every read of those files finds itself overtaken by a merge (platform::SharedFile). One lives at a
// time.
#pragma once

#include <string>
#include <vector>

namespace velto::test
{

class OvertakenListings
{
public:
    /// names: the shared files, as "options".
    explicit OvertakenListings(const std::vector<std::string>& names);
    ~OvertakenListings();
    OvertakenListings(const OvertakenListings&) = delete;
    OvertakenListings& operator=(const OvertakenListings&) = delete;

private:
    std::vector<std::string> ghosts_;
};

} // namespace velto::test
