/*
 * Keeps the bank's code tables in UTF-8 and hands them out in GBK, either as one sectioned text
 * built once or as the label of a single code, and maps bank currency numbers to three-letter
 * codes. Both readers walk the same table list, so an entry added there shows in the log-in text
 * and in single lookups alike.
 */
#include "hostparams.h"

#include <map>
#include <utility>
#include <vector>

#include "gbk.h"

namespace bankhost {
namespace {

using Table = std::vector<std::pair<const char*, const char*>>;

// Written in UTF-8 here; handed out in GBK.
const std::vector<std::pair<const char*, Table>>& Tables() {
  // A function-local static, built on first use; the vector keeps tables and entries in the order
  // written, which is the order of the built text. NCENTTYP repeats the entries of NCENTTP1 and
  // NCENTTP2 together.
  static const std::vector<std::pair<const char*, Table>> tables = {
      {"NCSTATUS", {{"A", "有效"}, {"C", "关闭"}, {"P", "待生效"}, {"E", "已到期"}}},
      {"NCREQSTA", {{"AUT", "等待审批"}, {"BNK", "银行受理"}, {"NTE", "终审完毕"}, {"FIN", "完成"}}},
      {"NCRTNFLG",
       {{"S", "执行成功"}, {"R", "审批人否决"}, {"F", "执行失败"}, {"D", "过期"}, {"C", "撤消"}, {"Q", "等待处理"}}},
      {"NCENTTP1",
       {{"313", "额度申请"},
        {"318", "额度变更"},
        {"1", "发票转让"},
        {"2", "保理融资"},
        {"18", "贷项通知"},
        {"22", "间接付款"}}},
      {"NCENTTP2", {{"32", "对外付汇确认"}}},
      {"NCENTTYP",
       {{"313", "额度申请"},
        {"318", "额度变更"},
        {"1", "发票转让"},
        {"2", "保理融资"},
        {"18", "贷项通知"},
        {"22", "间接付款"},
        {"32", "对外付汇确认"}}},
      {"NCTENWAY", {{"O", "O/A赊销"}, {"D", "D/A承兑交单"}, {"P", "D/P付款交单"}, {"T", "其他"}}},
      {"NCPDFFLG", {{"1", "发票日"}, {"2", "提单日"}, {"3", "其他日期"}}},
      {"NCPFDFLG", {{"1", "发票日"}, {"2", "提单日"}, {"3", "其他日期"}}},
      {"NCLONFLG", {{"Y", "需要融资"}, {"N", "不需要融资"}}},
      {"NCBLTTYP", {{"P", "双保理"}, {"S", "单保理"}, {"Y", "再保理"}}},
      {"NCBFTTYP", {{"1", "无追索权/综合型"}, {"2", "有追索权"}, {"3", "仅需保理商催收"}, {"4", "已买出口信用保险"}}},
      {"NCDIYTMS", {{"F", "FOB"}, {"C", "CFR"}, {"I", "CIF"}, {"T", "其他"}}},
      {"NCCONFLG", {{"Y", "是"}, {"N", "否"}}},
      {"NCDICONT", {{"Y", "允许"}, {"N", "不允许"}}},
      {"SYCNRCOD",
       {{"US", "美国 UNITED STATES"},
        {"DE", "德国 GERMANY"},
        {"JP", "日本 JAPAN"},
        {"GB", "英国 UNITED KINGDOM"},
        {"FR", "法国 FRANCE"},
        {"HK", "中国香港 HONG KONG"}}},
      {"NCAGURSN", {{"01", "质量争议"}, {"02", "数量争议"}, {"03", "交货期争议"}, {"04", "价格争议"}, {"99", "其他"}}},
      {"NCLMTSTS", {{"A", "有效"}, {"F", "冻结"}, {"C", "已撤销"}, {"E", "已到期"}}},
      {"NCGNCFLG", {{"P", "预付款融资"}, {"N", "普通融资"}, {"R", "再融资"}}},
      {"NCBBKNBR", {{"10", "总行"}, {"21", "上海分行"}, {"75", "深圳分行"}}},
      {"SYBRNNBR",
       {{"1001", "总行营业部"}, {"2101", "上海分行营业部"}, {"7501", "深圳分行营业部"}, {"7502", "深圳福田支行"}}},
      {"NCFCTTAG", {{"E", "出口保理"}, {"I", "进口保理"}}},
      {"SYCCYNBR",
       {{"10", "人民币"},
        {"21", "港币"},
        {"29", "澳大利亚元"},
        {"32", "美元"},
        {"35", "欧元"},
        {"39", "加拿大元"},
        {"43", "英镑"},
        {"65", "日元"}}},
      {"NCOPRCHN", {{"NET", "网上企业银行"}, {"BNK", "银行柜台"}, {"SYS", "银行系统"}}},
      {"NCBUSCOD", {{"N33010", "国际保理"}}},
      {"NCGRTOPR", {{"Y", "通过"}, {"N", "否决"}, {"C", "撤销"}}},
  };
  return tables;
}

// Joins everything in UTF-8 and converts once, giving lines such as "[NCCONFLG]" and "Y=" plus its
// label, each ending in CR LF.
std::string Build() {
  std::string text;
  for (const auto& [name, entries] : Tables()) {
    text += std::string("[") + name + "]\r\n";
    for (const auto& [code, label] : entries) text += std::string(code) + "=" + label + "\r\n";
  }
  return Gbk(text);
}

}  // namespace

const std::string& HostParamText() {
  // Built on the first call only; if the conversion throws, the exception leaves that call and the
  // next call tries again.
  static const std::string text = Build();
  return text;
}

std::string HostParamValue(const std::string& table, const std::string& code) {
  for (const auto& [name, entries] : Tables()) {
    if (table != name) continue;
    for (const auto& [key, label] : entries) {
      // Only the first table of that name is scanned, linearly, and the label is converted on
      // every call; an unknown table or code gives an empty string.
      if (code == key) return Gbk(label);
    }
  }
  return {};
}

std::string CurrencyCode(const std::string& numberOrCode) {
  static const std::map<std::string, std::string> codes = {{"10", "CNY"}, {"21", "HKD"}, {"29", "AUD"}, {"32", "USD"},
                                                           {"35", "EUR"}, {"39", "CAD"}, {"43", "GBP"}, {"65", "JPY"}};
  auto it = codes.find(numberOrCode);
  if (it != codes.end()) return it->second;
  // Only the length and the first letter are checked: "USD" and "XYZ" come back as they are, while
  // "usd" or an unknown number such as "99" gives empty.
  if (numberOrCode.size() == 3 && numberOrCode[0] >= 'A' && numberOrCode[0] <= 'Z') return numberOrCode;
  return {};
}

}  // namespace bankhost
