// hostrecord.cpp - the host record's bytes to and from memory.
#include "catalog/hostrecord.h"

#include <cstring>

namespace catalog {
namespace {

// Written as its 12 characters without the terminating zero; MagicSize, not sizeof, bounds every
// copy and compare.
constexpr char Magic[] = "MORVANTA.HST";  // the first 12 bytes, no zero
constexpr size_t MagicSize = 12;
// Stored as two little-endian bytes after the mark; decodeHostRecord accepts any version of 1 or
// more and relies on unknown sections being passed over.
constexpr uint16_t Version = 1;

// Section tags.
constexpr char CatalogTag[] = "CATL";
constexpr char DisksTag[] = "DISK";
constexpr char NamesTag[] = "NAME";
constexpr char EndTag[] = "END ";
constexpr size_t TagSize = 4;
constexpr size_t SectionHead = TagSize + 4;  // tag and length

// Least significant byte first; bits above bytes * 8 are dropped, so 0x12345 with 2 bytes appends
// 0x45, 0x23.
void putLittle(std::vector<uint8_t>* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t getLittle(std::span<const uint8_t> bytes, size_t at, int count) {
    uint64_t value = 0;
    // Walks from the last byte down so that the last byte ends up most significant; the caller
    // keeps at + count within bytes.
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

// Appends a section: its tag, its length and the payload.
void putSection(std::vector<uint8_t>* out, const char* tag, const std::vector<uint8_t>& payload) {
    out->insert(out->end(), tag, tag + TagSize);
    putLittle(out, payload.size(), 4);
    out->insert(out->end(), payload.begin(), payload.end());
}

}  // namespace

// Sections go out in the order CATL, DISK, NAME, END after the mark and version; bytes already in
// *out before start stay outside the record and its checksum.
void encodeHostRecord(const Catalog& catalog, std::span<const uint8_t> catalogBytes, std::vector<uint8_t>* out) {
    const size_t start = out->size();
    out->insert(out->end(), Magic, Magic + MagicSize);
    putLittle(out, Version, 2);
    std::vector<uint8_t> payload;
    putLittle(&payload, catalogBytes.size(), 4);
    putLittle(&payload, media::crc32Of(catalogBytes), 4);
    putSection(out, CatalogTag, payload);
    payload.clear();
    putLittle(&payload, static_cast<uint16_t>(catalog.disks.diskCount), 2);
    for (int16_t disk = 0; disk < catalog.disks.diskCount; ++disk) putLittle(&payload, catalog.disks.identity[disk], 8);
    putSection(out, DisksTag, payload);
    payload.clear();
    media::encodeHostNames(catalog.host, &payload);
    putSection(out, NamesTag, payload);
    payload.clear();
    // The END checksum covers the record from its mark through the NAME section, which is exactly
    // the prefix the decoder hashes when it meets the END tag.
    putLittle(&payload, media::crc32Of(std::span<const uint8_t>(*out).subspan(start)), 4);
    putSection(out, EndTag, payload);
}

int16_t decodeHostRecord(std::span<const uint8_t> bytes, HostRecord* out) {
    if (bytes.size() < MagicSize + 2 || std::memcmp(bytes.data(), Magic, MagicSize) != 0 ||
        getLittle(bytes, MagicSize, 2) < 1)
        return HostRecordDamaged;
    HostRecord record;
    bool sawCatalog = false;
    // Stops when fewer than 8 bytes remain; leaving the loop without an END section means damaged.
    for (size_t at = MagicSize + 2; bytes.size() - at >= SectionHead;) {
        const auto tag = bytes.subspan(at, TagSize);
        const uint64_t length = getLittle(bytes, at + TagSize, 4);
        const size_t body = at + SectionHead;
        // Compared against the bytes left rather than adding to body, so a huge length cannot wrap
        // around.
        if (length > bytes.size() - body) return HostRecordDamaged;
        const auto payload = bytes.subspan(body, static_cast<size_t>(length));
        const auto is = [&tag](const char* name) { return std::memcmp(tag.data(), name, TagSize) == 0; };
        if (is(EndTag)) {
            // The END section must hold exactly 4 bytes, end the input, match the checksum of
            // everything before its tag, and come after a CATL section.
            const bool whole = length == 4 && body + 4 == bytes.size() &&
                               getLittle(payload, 0, 4) == media::crc32Of(bytes.first(at)) && sawCatalog;
            if (!whole) return HostRecordDamaged;
            *out = std::move(record);
            return HostRecordOk;
        }
        if (is(CatalogTag)) {
            if (length < 8) return HostRecordDamaged;
            record.catalogLength = static_cast<uint32_t>(getLittle(payload, 0, 4));
            record.catalogCrc = static_cast<uint32_t>(getLittle(payload, 4, 4));
            sawCatalog = true;
        } else if (is(DisksTag)) {
            if (length < 2) return HostRecordDamaged;
            const uint64_t count = getLittle(payload, 0, 2);
            // Two count bytes, then 8 per identity, so a count of 3 needs at least 26 payload
            // bytes; a later DISK section replaces an earlier one's list.
            if (count > media::MaxDisks || length < 2 + 8 * count) return HostRecordDamaged;
            record.identities.clear();
            for (uint64_t d = 0; d < count; ++d) record.identities.push_back(getLittle(payload, 2 + 8 * d, 8));
        } else if (is(NamesTag)) {
            if (media::decodeHostNames(payload, &record.names) != 0) return HostRecordDamaged;
        }
        at = body + static_cast<size_t>(length);
    }
    return HostRecordDamaged;  // no end section
}

bool hostRecordMatches(const HostRecord& record, std::span<const uint8_t> catalogBytes) {
    return record.catalogLength == catalogBytes.size() && record.catalogCrc == media::crc32Of(catalogBytes);
}

void applyHostRecord(const HostRecord& record, Catalog& catalog) {
    // Cleared first so that disks the record does not list read as NoIdentity.
    catalog.disks.identity.fill(media::NoIdentity);
    for (size_t d = 0; d < record.identities.size() && d < static_cast<size_t>(catalog.disks.diskCount); ++d)
        catalog.disks.identity[d] = record.identities[d];
    catalog.host = record.names;
}

}  // namespace catalog
