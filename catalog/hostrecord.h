// hostrecord.h - the catalog's host record <catalogName>.HST: what this host keeps beside
// the catalog file, whose layout has no room for it: a checksum of the catalog file it
// belongs to, the identities of the set's disks, and the host names, modes, times, links
// and empty folders of the logged files. Layout in docs/host-record.md.
//
// The record is a chain of tagged sections, so that later versions can add sections
// that older readers pass over. A catalog file without a record loads as before; a
// record that is damaged, or that belongs to other catalog bytes, makes the pair refused.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

// What a host record holds, decoded.
struct HostRecord {
    uint32_t catalogLength = 0;  // of the catalog file it belongs to, bytes
    uint32_t catalogCrc = 0;     // the CRC-32 of that file's bytes
    std::vector<media::DiskIdentity> identities;  // disk 0 first; NoIdentity: none known
    media::HostNames names;                       // empty in a record without them
};

// Appends the host record of the catalog, whose file holds catalogBytes, to *out.
void encodeHostRecord(const Catalog& catalog, std::span<const uint8_t> catalogBytes, std::vector<uint8_t>* out);

// decodeHostRecord's results.
constexpr int16_t HostRecordOk = 0;
constexpr int16_t HostRecordDamaged = -1;  // not a host record, cut short, or its checksum fails

// Reads a host record. HostRecordOk with *out filled; otherwise *out is left as it was.
// Sections this version does not know are passed over.
int16_t decodeHostRecord(std::span<const uint8_t> bytes, HostRecord* out);

// Whether the record belongs to the catalog file holding catalogBytes.
bool hostRecordMatches(const HostRecord& record, std::span<const uint8_t> catalogBytes);

// Puts what the record holds into the loaded catalog: the identities of its disks
// (those beyond diskCount are dropped) and the host names.
void applyHostRecord(const HostRecord& record, Catalog& catalog);

}  // namespace catalog
