/*
 * Tests a pool that runs pieces of work in batches on several threads and hands the results back
 * in the order the pieces were added. Each pool gets its sizes (threads, pieces per batch, batches
 * in the window) and its calls: the work, a substitute result when memory runs out, the hand-back
 * and a wake-up while waiting. Tests add numbered pieces, call WaitForAll and then look at what
 * came back. They cover the order, the limit on running ahead, part batches, a pool without
 * threads of its own, lack of memory and waking the waiting caller.
 */
#include "copy/ordered_batch_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>

namespace tarnwick {
namespace {

using Pool = OrderedBatchPool<int, int>;

// What a pool handed back, in the order it did.
struct HandedBack {
    // The vectors have no lock, so the tests read them only after WaitForAll. The count is atomic
    // because work on pool threads and checks between adds read it during a run.
    std::vector<int> work;
    std::vector<int> results;
    std::atomic<size_t> count{0};

    auto Call()
    {
        // The lambda keeps a pointer to this object, which must therefore outlive the pool; the
        // tests declare it first.
        return [this](const int& piece, int& result) {
            work.push_back(piece);
            results.push_back(result);
            count.fetch_add(1);
        };
    }
};

// Counts up from 0: Numbers(3) is 0, 1, 2. It serves both as the work added and as the order
// expected back.
std::vector<int> Numbers(int count)
{
    std::vector<int> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

TEST(OrderedBatchPoolTest, HandsBackInTheOrderAddedWhateverTheThreadsTake)
{
    struct Case {
        unsigned threads;
        size_t batch;
        size_t window;
    };
    // Windows smaller than the thread count and down to a single batch are included. No size but 1
    // divides 400 evenly, so a part batch is left at the end: 1 piece for batches of 3 or 7, 16
    // pieces for batches of 32.
    for (const Case c : {Case{8, 1, 2}, Case{8, 3, 4}, Case{3, 32, 16}, Case{2, 7, 1}}) {
        HandedBack handedBack;
        {
            Pool pool({c.threads, c.batch, c.window},
                      {[](const int& piece) {
                           // Pieces finish out of order.
                           std::mt19937 random(static_cast<unsigned>(piece));
                           // Up to 299 microseconds, seeded by the piece, so each piece asks for
                           // the same delay in every run.
                           std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                           return piece * 2;
                       },
                       nullptr, handedBack.Call(), nullptr});
            for (const int piece : Numbers(400))
                pool.Add(piece);
            pool.WaitForAll();
        }
        std::vector<int> doubled = Numbers(400);
        for (int& number : doubled)
            number *= 2;
        EXPECT_EQ(handedBack.work, Numbers(400)) << c.threads << " threads, batches of " << c.batch;
        EXPECT_EQ(handedBack.results, doubled) << c.threads << " threads, batches of " << c.batch;
    }
}

// However long the oldest piece takes, the others run at most a window of batches ahead.
TEST(OrderedBatchPoolTest, RunsNoMoreThanItsWindowAheadOfWhatIsHandedBack)
{
    constexpr size_t kBatch = 4;
    constexpr size_t kWindow = 3;
    HandedBack handedBack;
    std::atomic<size_t> started{0};
    std::atomic<size_t> mostAhead{0};
    Pool pool({4, kBatch, kWindow}, {[&](const int& piece) {
                                         // Pieces started, this one included, less those handed
                                         // back. With pieces 0 to 11 started and none back, the
                                         // twelfth sees 12, which is the limit of 4 times 3.
                                         const size_t ahead = started.fetch_add(1) + 1 - handedBack.count.load();
                                         size_t most = mostAhead.load();
                                         // Raises the maximum without a lock. A failed exchange
                                         // reloads most, so if this thread has 9 and another has
                                         // just stored 10, the loop ends and 10 stays.
                                         while (ahead > most && !mostAhead.compare_exchange_weak(most, ahead)) {
                                         }
                                         // While piece 0 sleeps nothing can be handed back, which
                                         // gives the other threads time to run into the limit.
                                         if (piece == 0)
                                             std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                         return piece;
                                     },
                                     nullptr, handedBack.Call(), nullptr});
    for (const int piece : Numbers(500))
        pool.Add(piece);
    pool.WaitForAll();
    EXPECT_EQ(handedBack.count.load(), 500u);
    // An upper bound only, since how far the threads really get depends on scheduling.
    EXPECT_LE(mostAhead.load(), kBatch * kWindow);
}

TEST(OrderedBatchPoolTest, WaitForAllHandsOutAPartBatchAndHandsEverythingBack)
{
    HandedBack handedBack;
    Pool pool({3, 32, 16}, {[](const int& piece) { return piece; }, nullptr, handedBack.Call(), nullptr});
    // Three pieces do not fill a batch of 32, so without WaitForAll sending out the part batch
    // they would wait for more.
    for (const int piece : {0, 1, 2})
        pool.Add(piece);
    pool.WaitForAll();
    EXPECT_EQ(handedBack.work, (std::vector<int>{0, 1, 2}));
    // The pool goes on as before once nothing is in flight.
    pool.Add(3);
    pool.WaitForAll();
    EXPECT_EQ(handedBack.work, (std::vector<int>{0, 1, 2, 3}));
}

TEST(OrderedBatchPoolTest, PoolOfOneRunsEachPieceOnTheCallingThreadAsItIsAdded)
{
    // Both 0 and 1 mean that the pool works without threads of its own.
    for (const unsigned threads : {0u, 1u}) {
        HandedBack handedBack;
        std::vector<std::thread::id> ranOn;
        Pool pool({threads, 32, 16}, {[&](const int& piece) {
                                          ranOn.push_back(std::this_thread::get_id());
                                          return piece;
                                      },
                                      nullptr, handedBack.Call(), nullptr});
        EXPECT_TRUE(pool.OnCallingThread());
        for (const int piece : Numbers(5)) {
            pool.Add(piece);
            // Piece n is back before Add returns, although the batch of 32 is far from full.
            EXPECT_EQ(handedBack.count.load(), static_cast<size_t>(piece) + 1) << threads;
        }
        EXPECT_EQ(ranOn, std::vector<std::thread::id>(5, std::this_thread::get_id())) << threads;
    }
}

TEST(OrderedBatchPoolTest, RunningOutOfMemoryOnAPoolThreadFailsThatPieceAlone)
{
    HandedBack handedBack;
    {
        Pool pool({4, 2, 4}, {[](const int& piece) {
                                  // Piece 3 shares its batch with piece 2, whose result must still
                                  // arrive: the failure replaces one result, not the whole batch.
                                  if (piece == 3)
                                      throw std::bad_alloc();
                                  return piece;
                              },
                              [](const int& piece) { return -piece; }, handedBack.Call(), nullptr});
        for (const int piece : Numbers(6))
            pool.Add(piece);
        pool.WaitForAll();
    }
    EXPECT_EQ(handedBack.results, (std::vector<int>{0, 1, 2, -3, 4, 5}));
}

TEST(OrderedBatchPoolTest, RunningOutOfMemoryOnTheCallingThreadIsThrownOn)
{
    // The substitute is given but must not be used here, as the caller can catch the exception
    // itself. The first lambda needs its return type spelled out, because a body that only throws
    // would be taken to return void.
    Pool pool({1, 32, 16}, {[](const int&) -> int { throw std::bad_alloc(); }, [](const int&) { return 0; },
                            [](const int&, int&) {}, nullptr});
    EXPECT_THROW(pool.Add(0), std::bad_alloc);
}

// A calling thread that waits for a long piece still wakes, on its own thread, to tell
// how it goes.
TEST(OrderedBatchPoolTest, WakesTheWaitingCallingThreadWithTheOldestPiece)
{
    std::atomic<bool> woken{false};
    std::vector<int> wokenFor;
    std::vector<std::thread::id> wokenOn;
    // The fourth setting is how long the calling thread waits before it wakes, here 1 ms, so piece
    // 0 outlasts it easily. The hold has an end, 10,000 sleeps of 1 ms, so that a pool that never
    // wakes fails the test instead of hanging it.
    Pool pool({2, 1, 16, std::chrono::milliseconds(1)},
              {[&](const int& piece) {
                   // Held until the calling thread has woken, or long after it should have.
                   for (int i = 0; piece == 0 && !woken.load() && i < 10'000; ++i)
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                   return piece;
               },
               nullptr, [](const int&, int&) {},
               [&](const int& piece) {
                   wokenFor.push_back(piece);
                   wokenOn.push_back(std::this_thread::get_id());
                   woken.store(true);
               }});
    pool.Add(0);
    pool.Add(1);
    pool.WaitForAll();
    ASSERT_FALSE(wokenFor.empty());
    // Piece 1 may finish long before, but piece 0 is the oldest one not handed back, so that is
    // the piece the caller hears about.
    EXPECT_TRUE(std::all_of(wokenFor.begin(), wokenFor.end(), [](int piece) { return piece == 0; }));
    EXPECT_EQ(wokenOn.front(), std::this_thread::get_id());
}

} // namespace
} // namespace tarnwick
