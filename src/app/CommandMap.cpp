#include "app/CommandMap.h"

#include <unordered_map>

namespace {
// Ids handed out from here on; far above wxID_HIGHEST (5999) and below 0x7FFF.
constexpr int FIRST_WX_ID = 10000;
constexpr int LAST_WX_ID = 0x7FFE;

struct SCommandTable {
    std::unordered_map<int, int> toWx;
    std::unordered_map<int, int> toCommand;
    int next = FIRST_WX_ID;
};

SCommandTable& Table() {
    static SCommandTable table;
    return table;
}
}  // namespace

int CommandToWxId(int command) {
    SCommandTable& table = Table();
    auto found = table.toWx.find(command);
    if (found != table.toWx.end()) return found->second;
    if (table.next > LAST_WX_ID) return -1;  // wxID_ANY: never reached with the program's table
    int id = table.next++;
    table.toWx.emplace(command, id);
    table.toCommand.emplace(id, command);
    return id;
}

int WxIdToCommand(int wxId) {
    const SCommandTable& table = Table();
    auto found = table.toCommand.find(wxId);
    return found == table.toCommand.end() ? 0 : found->second;
}
