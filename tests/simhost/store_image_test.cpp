// The simulated host's store as a state file: a round trip, and what each kind of damage
// costs. Every intact record must come back; every other one is reset to factory contents
// and named, so that the simulator can say which.
#include <cstring>
#include <random>

#include "fixture.h"

namespace {

// CRC-32 as zlib and every other tool computes it, to build records of our own.
uint32_t crc32(uint32_t crc, const void *data, size_t len)
{
    const auto *p = static_cast<const uint8_t *>(data);
    crc = ~crc;
    while (len-- > 0) {
        crc ^= *p++;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// A record as the file holds it: id, size, CRC-32 of id, size and bytes, the bytes.
std::string record(uint32_t id, const std::string &bytes, uint32_t size)
{
    uint32_t head[3] = {id, size, 0};
    head[2] = crc32(crc32(0, head, 8), bytes.data(), bytes.size());
    return std::string(reinterpret_cast<const char *>(head), sizeof head) + bytes;
}

constexpr size_t kHeader = 16;
constexpr size_t kRecordHead = 12;
const size_t kPoe = simhost::store_record_size(CFG_ID_POE);

// Every record of the host's store, in the order of the image.
std::vector<uint32_t> all_records()
{
    std::vector<uint32_t> ids;
    for (const simhost::host::StoreRecord &r : simhost::host::kStoreRecords)
        ids.push_back(r.id);
    return ids;
}

const std::vector<uint32_t> kAll = all_records();

// Where a record's header begins in an intact image; the image's size for no record.
size_t at(uint32_t id)
{
    size_t pos = kHeader;
    for (const simhost::host::StoreRecord &r : simhost::host::kStoreRecords) {
        if (r.id == id)
            break;
        pos += kRecordHead + r.bytes;
    }
    return pos;
}

// The record after one in the image, 0 after the last.
uint32_t next_record(uint32_t id)
{
    for (size_t i = 0; i + 1 < kAll.size(); ++i)
        if (kAll[i] == id)
            return kAll[i + 1];
    return 0;
}

void put32(std::string &image, size_t pos, uint32_t value) { memcpy(image.data() + pos, &value, 4); }

class StoreImage : public HostTest {
protected:
    // Every record holds a mark away from its factory contents: its first byte.
    static constexpr uint8_t kMark = 0x5A;

    void SetUp() override
    {
        HostTest::SetUp();
        for (uint32_t id : kAll)
            *static_cast<uint8_t *>(simhost::store_record(id)) = kMark;
        image_ = simhost::store_image();
        simhost::reset();
    }

    // The records that came back with their marks.
    std::vector<uint32_t> kept()
    {
        std::vector<uint32_t> ids;
        for (uint32_t id : kAll)
            if (*static_cast<const uint8_t *>(simhost::store_record(id)) == kMark)
                ids.push_back(id);
        return ids;
    }

    std::string image_;
};

TEST_F(StoreImage, RoundTripKeepsEveryRecord)
{
    EXPECT_EQ(image_.size(), at(0));
    EXPECT_EQ(image_.compare(0, 8, "swstore\n"), 0);
    simhost::StoreRestore r = simhost::store_restore(image_);
    EXPECT_FALSE(r.damaged);
    EXPECT_TRUE(r.reset.empty());
    EXPECT_EQ(kept(), kAll);
}

// A record reset to factory contents is reset, not left as it was before the restore.
TEST_F(StoreImage, ResetRecordsGetFactoryContents)
{
    simhost::record<cfg_poe_record_t>(CFG_ID_POE).powerBudget = 1234;
    simhost::store_restore("");
    EXPECT_EQ(simhost::record<cfg_poe_record_t>(CFG_ID_POE).powerBudget, 4100);
}

struct Damage {
    const char *name;
    std::string (*apply)(std::string image);
    std::vector<uint32_t> reset;
    std::vector<uint32_t> dropped;
};

const Damage kDamage[] = {
    {"cut within the last record", [](std::string i) { return i.substr(0, i.size() - 10); }, {kAll.back()}, {}},
    {"cut within the header", [](std::string i) { return i.substr(0, 10); }, kAll, {}},
    {"empty", [](std::string) { return std::string(); }, kAll, {}},
    {"padded", [](std::string i) { return i + std::string(100, '\0'); }, {}, {}},
    {"an unknown record", [](std::string i) { return i + record(99, "abcd", 4); }, {}, {99}},
    {"a changed id", [](std::string i) { put32(i, at(CFG_ID_POE), 35); return i; }, {CFG_ID_POE}, {}},
    {"a changed size", [](std::string i) { put32(i, at(CFG_ID_POE) + 4, 904); return i; }, {CFG_ID_POE}, {}},
    // As a host whose record has another layout writes it: intact, but of the wrong size.
    {"a record of another size",
     [](std::string i) {
         std::string poe = i.substr(at(CFG_ID_POE) + kRecordHead, kPoe) + "more";
         return i.substr(0, at(CFG_ID_POE)) + record(CFG_ID_POE, poe, static_cast<uint32_t>(poe.size())) +
                i.substr(at(next_record(CFG_ID_POE)));
     },
     {CFG_ID_POE}, {}},
    {"a flipped bit in a record", [](std::string i) { i[at(CFG_ID_CUSTOM) + kRecordHead] ^= 0x10; return i; },
     {CFG_ID_CUSTOM}, {}},
    {"a damaged header", [](std::string i) { i[0] = 'X'; put32(i, 12, 7); return i; }, {}, {}},
    {"random bytes",
     [](std::string i) {
         std::mt19937 gen(15);
         for (char &c : i)
             c = static_cast<char>(gen());
         return i;
     },
     kAll, {}},
};

TEST_F(StoreImage, DamageCostsOnlyTheDamagedRecords)
{
    for (const Damage &d : kDamage) {
        simhost::reset();
        simhost::StoreRestore r = simhost::store_restore(d.apply(image_));
        EXPECT_TRUE(r.damaged) << d.name;
        EXPECT_EQ(r.reset, d.reset) << d.name;
        EXPECT_EQ(r.dropped, d.dropped) << d.name;
        std::vector<uint32_t> intact;
        for (uint32_t id : kAll)
            if (std::find(d.reset.begin(), d.reset.end(), id) == d.reset.end())
                intact.push_back(id);
        EXPECT_EQ(kept(), intact) << d.name;
    }
}

// Earlier builds wrote the example record with room for 256 ports, the ports past the
// host's left zero: such a record is read as the host's; one with a port set past them is not.
TEST_F(StoreImage, FormerExampleRecordSizeIsReadWhileNothingLiesPastTheHostsPorts)
{
    const size_t size = simhost::store_record_size(CFG_ID_CUSTOM);
    const std::string bytes = image_.substr(at(CFG_ID_CUSTOM) + kRecordHead, size);
    auto with_example = [&](const std::string &tail) {
        std::string former = bytes + tail;
        return image_.substr(0, at(CFG_ID_CUSTOM)) + record(CFG_ID_CUSTOM, former, static_cast<uint32_t>(former.size())) +
               image_.substr(at(next_record(CFG_ID_CUSTOM)));
    };
    const size_t tail = 4 + 4 * 256 - size;

    simhost::StoreRestore r = simhost::store_restore(with_example(std::string(tail, '\0')));
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(kept(), kAll);

    std::string set_past(tail, '\0');
    set_past.back() = 1;
    r = simhost::store_restore(with_example(set_past));
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.reset, std::vector<uint32_t>{CFG_ID_CUSTOM});
}

// The file of switchsim 1.0: for each record its id, its size and its bytes.
TEST_F(StoreImage, FirstFormatIsReadWhole)
{
    std::string old;
    for (uint32_t id : kAll) {
        std::string bytes = image_.substr(at(id) + kRecordHead, simhost::store_record_size(id));
        uint32_t head[2] = {id, static_cast<uint32_t>(bytes.size())};
        old += std::string(reinterpret_cast<const char *>(head), sizeof head) + bytes;
    }
    simhost::StoreRestore r = simhost::store_restore(old);
    EXPECT_FALSE(r.damaged);
    EXPECT_EQ(kept(), kAll);
    EXPECT_TRUE(simhost::store_restore(old.substr(0, old.size() - 1)).damaged);
}

} // namespace
