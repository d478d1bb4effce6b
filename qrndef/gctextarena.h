// gcTextArena: block allocation for the nodes of one content tree. Nodes are carved in file
// order from large blocks and given back all at once when the tree is gone, so building and
// dropping a tree of many small words costs no allocator call per word.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class gcTextArena {
public:
    gcTextArena() = default;
    ~gcTextArena();
    gcTextArena(const gcTextArena&) = delete;
    gcTextArena& operator=(const gcTextArena&) = delete;

    // Starts carving from the first block again; every object placed here must be gone.
    void rewind();
    // Gives every block back; every object placed here must be gone.
    void release();

    // Memory that remembers where it came from: the arena in use on this thread (see Use), else
    // the heap. deallocateTagged gives heap memory back and leaves arena memory to its arena.
    static void* allocateTagged(std::size_t size);
    static void deallocateTagged(void* p) noexcept;

    // Makes an arena the one allocateTagged takes from on this thread, for the scope's life.
    class Use {
    public:
        explicit Use(gcTextArena& arena);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        gcTextArena* m_previous;
    };

    static constexpr std::size_t alignment = 8;

private:
    static constexpr std::size_t blockSize = 256 * 1024;
    void* allocate(std::size_t size);
    void* allocateTaggedHere(std::size_t size);

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::size_t m_block = 0; // block being carved
    std::size_t m_used = 0;  // bytes carved from it
};

// Allocator of the content lists: list links come from the arena in use on the thread.
template <class T>
struct gcTextNodeAllocator {
    using value_type = T;
    gcTextNodeAllocator() = default;
    template <class U>
    gcTextNodeAllocator(const gcTextNodeAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= gcTextArena::alignment);
        return static_cast<T*>(gcTextArena::allocateTagged(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { gcTextArena::deallocateTagged(p); }
    template <class U>
    bool operator==(const gcTextNodeAllocator<U>&) const noexcept
    {
        return true;
    }
};
