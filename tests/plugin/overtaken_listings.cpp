#include "overtaken_listings.h"

#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>

namespace
{
std::atomic<const std::vector<std::string>*> gGhosts{nullptr};
thread_local DIR* tListing = nullptr; // the listing that the ghosts go to, at its end
thread_local std::size_t tGiven = 0;
thread_local dirent tEntry{};

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

// Every listing of the process comes here; the ghosts follow the real entries while they are armed.
extern "C" dirent* readdir(DIR* listing)
{
    static const auto next = real<dirent* (*)(DIR*)>("readdir");
    dirent* entry = next(listing);
    const std::vector<std::string>* const ghosts = gGhosts.load();
    if (entry != nullptr || ghosts == nullptr)
        return entry;
    if (tListing != listing)
    {
        tListing = listing;
        tGiven = 0;
    }
    if (tGiven == ghosts->size())
        return nullptr;
    tEntry = dirent{};
    tEntry.d_type = DT_REG;
    std::snprintf(tEntry.d_name, sizeof tEntry.d_name, "%s", (*ghosts)[tGiven++].c_str());
    return &tEntry;
}

extern "C" int closedir(DIR* listing)
{
    static const auto next = real<int (*)(DIR*)>("closedir");
    if (listing == tListing)
        tListing = nullptr;
    return next(listing);
}

namespace velto::test
{

OvertakenListings::OvertakenListings(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        ghosts_.push_back(name + ".waiting-0000000000000001-1"); // the oldest stamp: read first
    tListing = nullptr;
    gGhosts.store(&ghosts_);
}

OvertakenListings::~OvertakenListings()
{
    gGhosts.store(nullptr);
}

} // namespace velto::test
