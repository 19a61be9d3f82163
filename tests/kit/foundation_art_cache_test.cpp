// The shared art cache: one per plug-in file, freed with its last holder, one store per table.
#include "foundation_fixtures.h"

#include <thread>

namespace
{
using orv::ArtStoreCache;
using orv::test::Resources;

// Each test gets its own Resources table with two design files and one 1x image. Tests compare
// lookup counts on that table to tell whether the cache parsed it again or reused a store it
// already had.
class ArtCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every other test lets go of the cache, so each test starts without one.
        resources.addText ("common_json", R"({ "frames": { "lamp": 3 } })")
            .addText ("art_json", R"({ "layout": { "logo": [1, 2, 3, 4] } })")
            .addPng ("logo1x_png", orv::test::solidImage (4, 4, juce::Colours::red));
    }

    // The table under test: source() hands out an ArtSource that points into it, and lookupsOf
    // counts how often a store asked it for one resource by name.
    Resources resources;
};

TEST_F (ArtCache, TwoEditorsShareOneCacheAndOneStore)
{
    const auto source = resources.source();

    // Two getShared calls made while the first holder is still alive must return the same cache.
    // Each call to storeFor with the same source must then return the same store.
    auto first = ArtStoreCache::getShared();
    auto* firstStore = first->storeFor (source);
    auto second = ArtStoreCache::getShared();
    auto* secondStore = second->storeFor (source);

    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);
    EXPECT_EQ (firstStore, secondStore);
    // One lookup each of common_json and logo1x_png shows that the second storeFor reused the
    // first parse instead of reading the table again.
    EXPECT_EQ (resources.lookupsOf ("common_json"), 1) << "the second editor parsed the design again";
    EXPECT_EQ (resources.lookupsOf ("logo1x_png"), 1);
}

TEST_F (ArtCache, LastReferenceFreesTheCacheAndTheNextLoadsAgain)
{
    const auto source = resources.source();
    // A weak_ptr watches the cache's lifetime without keeping it alive, so expired() reports when
    // the last shared_ptr went away.
    std::weak_ptr<ArtStoreCache> watcher;
    {
        auto first = ArtStoreCache::getShared();
        auto second = ArtStoreCache::getShared();
        watcher = first;
        first->storeFor (source);
        second->storeFor (source);
        // Dropping one of two holders must leave the cache alive; the end of the inner scope then
        // drops the other holder.
        first.reset();
        EXPECT_FALSE (watcher.expired()) << "freed while an editor still holds it";
    }
    EXPECT_TRUE (watcher.expired());

    // A getShared after the cache died builds a new cache rather than reviving the old one. The
    // table is read again, so both design files now show two lookups.
    auto third = ArtStoreCache::getShared();
    auto* store = third->storeFor (source);
    EXPECT_TRUE (watcher.expired()) << "the freed cache came back";
    EXPECT_EQ (resources.lookupsOf ("common_json"), 2);
    EXPECT_EQ (resources.lookupsOf ("art_json"), 2);
    EXPECT_NE (store->find ("logo"), nullptr);
    EXPECT_EQ (store->getDesign().getLayers().size(), 2);
}

TEST_F (ArtCache, OneStorePerTableAddress)
{
    const auto source = resources.source();
    // copyOfSource gives a table with equal contents at a different address. That copy must get a
    // store of its own, because stores are keyed by address and not by contents.
    const auto sameContentsElsewhere = resources.copyOfSource();
    auto cache = ArtStoreCache::getShared();

    auto* store = cache->storeFor (source);
    EXPECT_NE (cache->storeFor (sameContentsElsewhere), store) << "equal contents at another address shared";

    // The address alone is the key, whatever the other fields say.
    for (const orv::ArtSource other :
         {orv::ArtSource{source.names, 1, nullptr}, orv::ArtSource{source.names, 0, source.lookup}})
        EXPECT_EQ (cache->storeFor (other), store);
}

TEST_F (ArtCache, EmptySourceGivesAnEmptyStoreSharedByEveryArtlessEditor)
{
    auto cache = ArtStoreCache::getShared();
    // A default ArtSource still gets a real store rather than null; that store has no layers and
    // finds no images.
    auto* empty = cache->storeFor ({});
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (empty->getDesign().getLayers().isEmpty());
    EXPECT_EQ (empty->find ("logo"), nullptr);

    // Null is a key like any other: an empty table with other fields set finds the same store.
    const auto withArt = resources.source();
    // A null names pointer keys the same as the default source, even with a nonzero count and a
    // working lookup.
    orv::ArtSource nullTable{nullptr, 15, withArt.lookup};
    EXPECT_EQ (cache->storeFor (nullTable), empty);
    // A total of zero lookups shows that neither call with a null table used the lookup function.
    EXPECT_EQ (resources.totalLookups(), 0);

    EXPECT_NE (cache->storeFor (withArt), empty);
}

TEST_F (ArtCache, ConcurrentEditorsLoadTheStoreExactlyOnce)
{
    const auto source = resources.source();
    constexpr int numThreads = 8;
    constexpr int rounds = 50;

    // The ready counter holds every thread back until all eight have started, so their getShared
    // and storeFor calls overlap. The finished counter holds each reference until all threads are
    // done.
    std::atomic<int> ready{0}, finished{0};
    std::vector<std::shared_ptr<ArtStoreCache>> caches (numThreads);
    std::vector<const orv::ArtStore*> stores (numThreads * rounds);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                ready.fetch_add (1);
                while (ready.load() < numThreads)
                    std::this_thread::yield();

                for (int r = 0; r < rounds; ++r)
                {
                    auto cache = ArtStoreCache::getShared();
                    // Each thread writes only its own slots, t * rounds + r (for example, thread 2
                    // in round 5 writes slot 105), so the shared vector needs no lock.
                    stores[(size_t)(t * rounds + r)] = cache->storeFor (source);
                    // caches[t] keeps the last cache this thread saw, for the identity check after
                    // the join.
                    caches[(size_t)t] = cache;
                }

                // Keep this thread's reference until every thread is done, so no cache dies early.
                finished.fetch_add (1);
                while (finished.load() < numThreads)
                    std::this_thread::yield();
            });

    for (auto& t : threads)
        t.join();

    // All 400 calls must have seen one cache and one store, and each resource must have been
    // looked up exactly once in total.
    for (int t = 1; t < numThreads; ++t)
        EXPECT_EQ (caches[(size_t)t], caches[0]);
    for (auto* s : stores)
        EXPECT_EQ (s, stores[0]);
    EXPECT_EQ (resources.lookupsOf ("common_json"), 1);
    EXPECT_EQ (resources.lookupsOf ("art_json"), 1);
    EXPECT_EQ (resources.lookupsOf ("logo1x_png"), 1);
}

TEST_F (ArtCache, ReferencesMayBeDroppedOnAnyThread)
{
    const auto source = resources.source();
    std::weak_ptr<ArtStoreCache> watcher;
    {
        auto cache = ArtStoreCache::getShared();
        watcher = cache;
        cache->storeFor (source);
        // The last reference is moved into another thread and released there. The watcher below
        // then shows that the cache was destroyed, not leaked.
        std::thread ([c = std::move (cache)]() mutable { c.reset(); }).join();
    }
    EXPECT_TRUE (watcher.expired());

    // Threads that each take and drop the cache: every getShared gives a working store.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Four threads each take and release the cache 30 times, so it may be freed and rebuilt while
    // other threads are fetching it. Every fetch must still give a store that finds logo.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&]
            {
                for (int r = 0; r < 30; ++r)
                {
                    auto cache = ArtStoreCache::getShared();
                    auto* store = cache->storeFor (source);
                    if (store == nullptr || store->find ("logo") == nullptr)
                        failures.fetch_add (1);
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (failures.load(), 0);
}
} // namespace
