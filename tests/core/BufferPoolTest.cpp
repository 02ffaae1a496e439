/*
 * Checks that the buffer pool hands a given buffer back for a later, smaller take with the same
 * memory. It also checks that a take skips kept buffers too small for the request but still keeps
 * them, and that empty buffers and anything past kMaxKept are dropped.
 */
#include "core/TzkBufferPool.h"

#include <gtest/gtest.h>

#include <vector>

using TZK::CORE::TzkBufferPool;

TEST(BufferPool, GivenBufferServesTheNextTakeWithoutNewMemory) {
    TzkBufferPool pool;
    std::vector<uint8_t> first = pool.Take(1000);
    ASSERT_EQ(first.size(), 1000u);
    const uint8_t* pMemory = first.data();
    pool.Give(std::move(first));

    const std::vector<uint8_t> shorter = pool.Take(600);
    EXPECT_EQ(shorter.size(), 600u);
    // The same data pointer shows the 1000-byte buffer was reused and only shrunk to 600 bytes,
    // not reallocated.
    EXPECT_EQ(shorter.data(), pMemory);
    EXPECT_EQ(pool.GetKeptCount(), 0u);
}

TEST(BufferPool, TakeSkipsBuffersTooSmallAndKeepsThem) {
    TzkBufferPool pool;
    pool.Give(std::vector<uint8_t>(100));
    const std::vector<uint8_t> big = pool.Take(5000);
    EXPECT_EQ(big.size(), 5000u);
    EXPECT_EQ(pool.GetKeptCount(), 1u);
}

TEST(BufferPool, KeepsAtMostItsLimitAndIgnoresEmptyBuffers) {
    TzkBufferPool pool;
    pool.Give(std::vector<uint8_t>());
    EXPECT_EQ(pool.GetKeptCount(), 0u);
    for (size_t i = 0; i < TzkBufferPool::kMaxKept + 5; ++i) {
        pool.Give(std::vector<uint8_t>(64));
    }
    EXPECT_EQ(pool.GetKeptCount(), TzkBufferPool::kMaxKept);
}
