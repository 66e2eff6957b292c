/*
 * XBitmap loads a resource bitmap and, when a usable scale factor other than 1 is given, adds a
 * second copy pre-scaled through an offscreen context, or else only sets the scale on the loaded
 * one. CGestionBitMap keeps a process-wide map from id to bitmap under a recursive mutex, holding
 * one reference of its own per entry. Editors register and release themselves, and the release
 * that brings the count to 0 forgets every cached bitmap. Lookups key on the id alone, though the
 * loaded resource combines the id with both variants.
 */
#include "controls/bitmap_cache.h"

#include "platform/gui/draw_context.h"
#include "platform/gui/frame.h"

#include <cmath>

namespace velto
{

namespace
{

// Variants are folded into the resource number by these steps, e.g. id 12, variant1 2, variant2 1
// gives 12 + 200000 + 1000000 = 1200012.
constexpr int32_t kVariant1Step = 100000;
constexpr int32_t kVariant2Step = 1000000;

} // namespace

XBitmap::XBitmap(const CResourceDescription& description, double factor, CFrame* frame, int32_t subImages)
{
    setResourceDescription(description);
    std::shared_ptr<CPlatformBitmap> picture = getPlatformFactory().createBitmap(description);
    if (!picture)
        return;
    picture->setScaleFactor(factor);
    addBitmap(picture);
    // A factor of 1, a non-positive factor, NaN or infinity leaves the single bitmap with the
    // factor just set.
    if (factor == 1.0 || !(factor > 0.0) || !std::isfinite(factor))
        return;

    const CPoint pixels = picture->getSize();
    const int32_t W = static_cast<int32_t>(pixels.x);
    const int32_t H = static_cast<int32_t>(pixels.y);
    if (W <= 0 || H <= 0) // nothing to scale
        return;
    const double h = H / factor;
    const double w = W / factor;
    int32_t targetHeight = static_cast<int32_t>(h + 0.5);
    int32_t targetWidth = static_cast<int32_t>(w + 0.5);
    double scale = factor;
    if (subImages > 1)
    {
        // Every frame a whole number of pixels high, so that frame k starts at k x frame height.
        const int32_t frameHeight = static_cast<int32_t>(h / subImages + 0.5);
        // Example: H 1000, factor 2, three frames: h is 500, frameHeight rounds 166.7 to 167,
        // targetHeight becomes 501 and scale 1000/501, about 1.996, so the width is rounded from
        // that scale too.
        targetHeight = frameHeight * subImages;
        if (targetHeight > 0)
        {
            scale = static_cast<double>(H) / targetHeight;
            targetWidth = static_cast<int32_t>(W / scale + 0.5);
        }
    }

    SharedPointer<COffscreenContext> context;
    if (frame && targetWidth > 0 && targetHeight > 0)
        context = COffscreenContext::create(targetWidth, targetHeight, 1.0);
    // Without a frame or with an empty target there is no context, and the original is only told
    // to draw at the scale.
    if (context)
    {
        context->beginDraw();
        picture->setScaleFactor(scale);
        context->drawBitmap(this, CRect(0, 0, targetWidth, targetHeight), CPoint(0, 0), 1.0f);
        context->endDraw();
        std::shared_ptr<CPlatformBitmap> scaled = context->getBitmap()->getPlatformBitmap();
        // The offscreen copy already holds pixels at the target size, so it must not be scaled
        // again.
        scaled->setScaleFactor(1.0);
        addBitmap(scaled);
    }
    else
    {
        picture->setScaleFactor(scale);
    }
}

std::map<int32_t, CBitmap*> CGestionBitMap::ListeImages;
int32_t CGestionBitMap::mCompteurInstance = 0;
// The cache is process-wide, and hosts create plug-ins (and so editors) on several threads at once.
std::recursive_mutex CGestionBitMap::cacheLock_;

int32_t CGestionBitMap::composedId(int32_t id, int32_t variant1, int32_t variant2)
{
    int32_t resource = id;
    if (variant1 != 0)
        resource += variant1 * kVariant1Step;
    if (variant2 != 0)
        resource += variant2 * kVariant2Step;
    return resource;
}

CBitmap* CGestionBitMap::getBitmap(int32_t id, int32_t variant1, int32_t variant2, double factor,
                                   CFrame* frame, int32_t subImages)
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
    // A hit ignores the variants, factor, frame and frame count: the first request's values stay
    // for that id.
    if (auto found = ListeImages.find(id); found != ListeImages.end())
        return found->second;
    const CResourceDescription description(composedId(id, variant1, variant2));
    const SharedPointer<XBitmap> bitmap = makeOwned<XBitmap>(description, factor, frame, subImages);
    // forgetAll releases this reference.
    bitmap->remember(); // the cache's own reference, which outlives this owner
    ListeImages.emplace(id, bitmap.get());
    return bitmap.get();
}

CBitmap* CGestionBitMap::getBitmapAtLaunch(int32_t withFrame, int32_t id, int32_t variant1, int32_t variant2,
                                           double factor, CFrame* frame, int32_t subImages)
{
    // A zero withFrame passes no frame, so no scaled copy is made.
    return getBitmap(id, variant1, variant2, factor, withFrame != 0 ? frame : nullptr, subImages);
}

CPoint CGestionBitMap::getSizeBitmap(int32_t id, int32_t variant1, int32_t variant2)
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
    if (auto found = ListeImages.find(id); found != ListeImages.end())
        return {found->second->getWidth(), found->second->getHeight()};
    // When uncached, a temporary bitmap is loaded only to be measured and is released on return,
    // not cached.
    const SharedPointer<CBitmap> probe =
        makeOwned<CBitmap>(CResourceDescription(composedId(id, variant1, variant2)));
    return {probe->getWidth(), probe->getHeight()};
}

int32_t CGestionBitMap::IsBitMapLoaded(int32_t id, int32_t, int32_t)
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
    // The variants play no part: the cache is keyed by id.
    return ListeImages.count(id) != 0 ? 1 : 0;
}

void CGestionBitMap::forgetAll()
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
    for (auto& [id, bitmap] : ListeImages)
        bitmap->forget();
    ListeImages.clear();
}

void CGestionBitMap::EnregistrementInstance()
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
    ++mCompteurInstance;
}

void CGestionBitMap::LiberationInstance()
{
    // The mutex is recursive because forgetAll locks it again while this call holds it.
    const std::lock_guard<std::recursive_mutex> lock(cacheLock_);
    // Intended: a count driven below 0 empties nothing until it passes through 0 again.
    if (--mCompteurInstance == 0)
        forgetAll();
}

} // namespace velto
