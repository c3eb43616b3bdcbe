#pragma once
// Puts the detail-query windows (commands 10 and 15 to 23) into the module's command table.
class TCommandTable;
void RegisterQueryWindows(TCommandTable& table);
