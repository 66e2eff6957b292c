// XBitmap and CGestionBitMap — numbered pictures of the bundle, pre-scaled once for a GUI scale factor other
// than 1, and the process-wide cache that shares one bitmap per id between every editor of the process.
// Everything runs on the host's user-interface thread, where every editor is made and destroyed. [control]
#pragma once

#include "platform/gui/bitmap.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace velto
{

class CFrame;

class XBitmap : public CBitmap
{
public:
    /// Loads the picture of an integer resource. With factor other than 1 and a frame, the picture is scaled
    /// now (each of subImages stacked frames a whole number of pixels high); without a frame it is scaled at
    /// every draw. A missing or empty picture stays as it is.
    XBitmap(const CResourceDescription& description, double factor, CFrame* frame, int32_t subImages);
};

class CGestionBitMap
{
public:
    CGestionBitMap() = delete;

    /// The cached bitmap of id; else loads resource id + variant1 x 100000 + variant2 x 1000000 and keeps it
    /// under id. The first request for an id decides variant and scale.
    static CBitmap* getBitmap(int32_t id, int32_t variant1, int32_t variant2, double factor, CFrame* frame,
                              int32_t subImages);
    /// getBitmap with the frame passed on only when withFrame is non-zero.
    static CBitmap* getBitmapAtLaunch(int32_t withFrame, int32_t id, int32_t variant1, int32_t variant2,
                                      double factor, CFrame* frame, int32_t subImages);
    /// Width and height of the cached bitmap of id, or of the composed resource read once without caching.
    static CPoint getSizeBitmap(int32_t id, int32_t variant1, int32_t variant2);
    /// 1 when id is cached, whatever the variants.
    static int32_t IsBitMapLoaded(int32_t id, int32_t variant1, int32_t variant2);
    /// Releases the cache's reference of every bitmap and empties the cache.
    static void forgetAll();
    static void EnregistrementInstance();
    /// The last editor gone (the count back at exactly 0) empties the cache.
    static void LiberationInstance();

    static int32_t instanceCount()
    {
        const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
        return mCompteurInstance;
    }

private:
    static int32_t composedId(int32_t id, int32_t variant1, int32_t variant2);

    static std::map<int32_t, CBitmap*> ListeImages; // each entry holds one reference
    static int32_t mCompteurInstance;
    static std::recursive_mutex cacheLock_;
};

} // namespace velto
