#pragma once
// The readers a discovery job heard from, by node address and serial number: at most 255 of them. An
// entry with node 0 is empty (a reader given up, or a cleared list).
#include <QString>
#include <array>
#include <cstdint>

struct TFoundReader {
    std::int32_t Node = 0;
    QString Serial;
};

struct TFoundReaderList {
    static constexpr int Capacity = 255;
    std::array<TFoundReader, Capacity> Entries;
    int Count = 0;

    // Every entry's node 0 and the count 0.
    void Clear()
    {
        for (TFoundReader& entry : Entries)
            entry.Node = 0;
        Count = 0;
    }
    // Adds the reader while the list is not full; false when it is.
    bool Add(int node, const QString& serial)
    {
        if (Count >= Capacity)
            return false;
        Entries[Count++] = { node, serial };
        return true;
    }
    // Entries among the first Count that hold the node.
    int CountOnNode(int node) const
    {
        int found = 0;
        for (int i = 0; i < Count; ++i)
            found += Entries[i].Node == node;
        return found;
    }
    bool UsesNode(int node) const
    {
        for (const TFoundReader& entry : Entries)
            if (entry.Node == node)
                return true;
        return false;
    }
    // The entry on the node whose trimmed serial number is serial; nullptr when none.
    TFoundReader* Find(int node, const QString& serial)
    {
        for (int i = 0; i < Count; ++i)
            if (Entries[i].Node == node && Entries[i].Serial.trimmed() == serial.trimmed())
                return &Entries[i];
        return nullptr;
    }
};
