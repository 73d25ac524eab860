// SPDX-License-Identifier: GPL-3.0-or-later
#include "city_table.h"

#include "platform/site_registry.h"
#include "platform/text_ops.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// One row of kCityRows. `closed` defaults to "", so an open airport's row leaves out the fifth
// field, and BuildCityTable's copy then reports IsOpen() true.
struct CityRow {
    const char* code;
    const char* city;
    const char* airport;
    const char* pinyin;
    const char* closed = "";
};

// Row order matters: a bare city name must reach the city's main airport first
// (北京 before 北京南苑 and 北京大兴, 上海虹桥 before 上海浦东). The airports
// opened since the table was first made follow the row they were filed after
// in records/data/make_data.py, which names the source of every date and code.
const CityRow kCityRows[] = {
    { "PEK", "北京", "北京首都机场", "beijing" },
    { "SHA", "上海", "上海虹桥机场", "shanghai" },
    { "PVG", "上海", "上海浦东机场", "shanghai" },
    { "AKU", "阿克苏", "阿克苏机场", "aksu" },
    { "AAT", "阿勒泰", "阿勒泰机场", "aletai" },
    { "AKA", "安康", "安康五里铺机场", "ankang" },
    { "AQG", "安庆", "安庆天柱山机场", "anqing" },
    { "AVA", "安顺", "安顺黄果树机场", "anshun" },
    { "AOG", "鞍山", "鞍山机场", "anshan" },
    { "AEB", "百色", "百色机场", "baise" },
    { "BSD", "保山", "保山云瑞机场", "baoshan" },
    { "BAV", "包头", "包头二里半机场", "baotou" },
    { "BHY", "北海", "北海福城机场", "beihai" },
    // Closed: kept so that stored searches still name it, offered nowhere.
    { "NAY", "北京南苑", "北京南苑机场", "beijingnanyuan", "2019-09-25" },
    { "PKX", "北京", "北京大兴机场", "beijing" },
    { "CGQ", "长春", "长春龙嘉机场", "changchun" },
    { "NBS", "长白山", "长白山机场", "changbaishan" },
    { "CIH", "长治", "长治王村机场", "changzhi" },
    { "CSX", "长沙", "长沙黃花机场", "changsha" },
    { "CGD", "常德", "常德机场", "changde" },
    { "BPX", "昌都", "昌都马草机场", "changdu" },
    { "CHG", "朝阳", "朝阳机场", "chaoyang" },
    { "CTU", "成都", "成都双流机场", "chengdu" },
    { "TFU", "成都", "成都天府机场", "chengdu" },
    { "CIF", "赤峰", "赤峰土城子机场", "chifeng" },
    { "CKG", "重庆", "重庆江北机场", "chongqing" },
    { "CZX", "常州", "常州奔牛机场", "changzhou" },
    { "DAX", "达川", "达川河市坝机场", "dachuan" },
    { "DLC", "大连", "大连周水子机场", "dalian" },
    { "DLU", "大理", "大理荒草坝机场", "dali" },
    { "DAT", "大同", "大同机场", "datong" },
    { "DDG", "丹东", "丹东浪头机场", "dandong" },
    { "LUM", "德宏", "德宏潞西芒市机场", "dehong" },
    { "DIG", "迪庆", "迪庆中甸机场", "diqing" },
    { "DOY", "东营", "东营机场", "dongying" },
    { "DNH", "敦煌", "敦煌机场", "dunhuang" },
    { "ENH", "恩施", "恩施许家坪机场", "enshi" },
    { "DSN", "鄂尔多斯", "鄂尔多斯机场", "eerduosi" },
    { "FOC", "福州", "福州长乐机场", "fuzhou" },
    { "FUG", "阜阳", "阜阳关西机场", "fuyang" },
    { "KOW", "赣州", "赣州黄金机场", "ganzhou" },
    { "GOQ", "格尔木", "格尔木机场", "geermu" },
    { "KWL", "桂林", "桂林两江机场", "guilin" },
    { "KWE", "贵阳", "贵阳龙洞堡机场", "guiyang" },
    { "CAN", "广州", "广州白云机场", "guangzhou" },
    { "HLD", "海拉尔", "海拉尔东山机场", "hailaer" },
    { "HDG", "邯郸", "邯郸机场", "handan" },
    { "HGH", "杭州", "杭州萧山机场", "hangzhou" },
    { "HZG", "汉中", "汉中西关机场", "hanzhong" },
    { "HAK", "海口", "海口美兰机场", "haikou" },
    { "HRB", "哈尔滨", "哈尔滨太平机场", "haerbin" },
    { "HFE", "合肥", "合肥骆岗机场", "hefei" },
    { "HEK", "黑河", "黑河机场", "heihe" },
    { "HTN", "和田", "和田机场", "hetian" },
    { "HET", "呼和浩特", "呼和浩特白塔机场", "huhehaote" },
    { "HJJ", "怀化", "怀化芷江机场", "huaihua" },
    { "TXN", "黄山", "黄山屯溪机场", "huangshan" },
    { "JMU", "佳木斯", "佳木斯东郊机场", "jiamusi" },
    { "JGN", "嘉裕关", "嘉裕关机场", "jiayuguan" },
    { "JIL", "吉林", "吉林机场", "jilin" },
    { "TNA", "济南", "济南遥墙机场", "jinan" },
    { "JNG", "济宁", "济宁机场", "jining" },
    { "CJU", "济州", "济州机场", "jizhou" },
    { "JDZ", "景德镇", "景德镇罗家机场", "jingdezhen" },
    { "JJN", "晋江", "泉州晋江机场", "jinjiang" },
    { "JGS", "井冈山", "井冈山机场", "jinggangshan" },
    { "JNZ", "锦州", "锦州机场", "jinzhou" },
    { "JIU", "九江", "九江机场", "jiujiang" },
    { "JZH", "九寨沟", "九寨沟黄龙机场", "jiuzhaigou" },
    { "KHG", "喀什", "喀什机场", "kashi" },
    { "KCA", "库车", "库车机场", "kuche" },
    { "KRL", "库尔勒", "库尔勒机场", "kuerle" },
    { "KMG", "昆明", "昆明巫家坝机场", "kunming" },
    { "LHW", "兰州", "兰州中川机场", "lanzhou" },
    { "LXA", "拉萨", "拉萨贡嘎机场", "lasa" },
    { "LYG", "连云港", "连云港白塔埠机场", "lianyungang" },
    { "LCX", "连城", "连城机场", "liancheng" },
    { "LJG", "丽江", "丽江三义机场", "lijiang" },
    { "LYI", "临沂", "临沂机场", "linyi" },
    { "LZY", "林芝", "林芝机场", "linzhi" },
    { "HZH", "黎平", "黎平机场", "liping" },
    { "LZH", "柳州", "柳州白莲机场", "liuzhou" },
    { "LYA", "洛阳", "洛阳北郊机场", "luoyang" },
    { "LZO", "泸州", "泸州蓝田机场", "luzhou" },
    { "NZH", "满洲里", "满洲里西郊机场", "manzhouli" },
    { "MXZ", "梅县", "梅县机场", "meixian" },
    { "MIG", "绵阳", "绵阳南郊机场", "mianyang" },
    { "MDG", "牡丹江", "牡丹江海浪机场", "mudanjiang" },
    { "KHN", "南昌", "南昌昌北机场", "nanchang" },
    { "NKG", "南京", "南京禄口机场", "nanjing" },
    { "NNG", "南宁", "南宁吴圩机场", "nanning" },
    { "NNY", "南阳", "南阳姜营机场", "nanyang" },
    { "NAO", "南充", "南充高坪机场", "nanyun" },
    { "NTG", "南通", "南通兴东机场", "nantong" },
    { "NGB", "宁波", "宁波栎社机场", "ningbo" },
    { "PZI", "攀枝花", "攀枝花保安营机场", "panzhihua" },
    { "TAO", "青岛", "青岛流亭机场", "qingdao" },
    { "IQN", "庆阳", "庆阳机场", "qingyang" },
    { "SHP", "秦皇岛", "秦皇岛机场", "qinhuangdao" },
    { "CJJ", "清州", "清州机场", "qingzhou" },
    { "NDG", "齐齐哈尔", "齐齐哈尔三家子机场", "qiqihaer" },
    { "JUZ", "衢州", "衢州机场", "quzhou" },
    { "SYX", "三亚", "三亚凤凰机场", "sanya" },
    { "SYM", "思茅", "思茅机场", "simao" },
    { "SHE", "沈阳", "沈阳桃仙机场", "shenyang" },
    { "SZX", "深圳", "深圳宝安机场", "shenzhen" },
    { "SWA", "汕头", "汕头外砂机场", "shantou" },
    { "SJW", "石家庄", "石家庄正定机场", "shijiazhuang" },
    { "TYN", "太原", "太原武宿机场", "taiyuan" },
    { "HYN", "台州", "台州黄岩路桥机场", "taizhou" },
    { "TSN", "天津", "天津滨海机场", "tianjin" },
    { "THQ", "天水", "天水机场", "tianshui" },
    { "TEN", "铜仁", "铜仁大兴机场", "tongren" },
    { "TGO", "通辽", "通辽机场", "tongliao" },
    { "WEF", "潍坊", "潍坊机场", "weifang" },
    { "WEH", "威海", "威海文登机场", "weihai" },
    { "WNH", "文山", "文山机场", "wenshan" },
    { "WNZ", "温州", "温州永强机场", "wenzhou" },
    { "WUH", "武汉", "武汉天河机场", "wuhan" },
    { "HLH", "乌兰浩特", "乌兰浩特机场", "wulanhaote" },
    { "URC", "乌鲁木齐", "乌鲁木齐地窝堡机场", "wulumuqi" },
    { "WUA", "乌海", "乌海机场", "wuhai" },
    { "WUX", "无锡", "无锡硕放机场", "wuxi" },
    { "WUS", "武夷山", "武夷山机场", "wuyishan" },
    { "WUZ", "梧州", "梧州长州岛机场", "wuzhou" },
    { "WXN", "万州", "万州五桥机场", "wanzhou" },
    { "XIY", "西安", "西安咸阳机场", "xian" },
    { "XIC", "西昌", "西昌青山机场", "xichang" },
    { "XNN", "西宁", "西宁曹家堡机场", "xining" },
    { "JHG", "西双版纳", "景洪西双版纳机场", "xishuangbanna" },
    { "XMN", "厦门", "厦门高崎机场", "xiamen" },
    { "XFN", "襄樊", "襄樊刘集机场", "xiangfan" },
    { "XIL", "锡林浩特", "锡林浩特机场", "xilinhaote" },
    { "ACX", "兴义", "兴义机场", "xingyi" },
    { "XUZ", "徐州", "徐州观音机场", "xuzhou" },
    { "ENY", "延安", "延安机场", "yanan" },
    { "YNJ", "延吉", "延吉朝阳川机场", "yanji" },
    { "YNZ", "盐城", "盐城南洋机场", "yancheng" },
    { "YNT", "烟台", "烟台莱山国际机场", "yantai" },
    { "YIH", "宜昌", "宜昌三峡机场", "yichang" },
    { "YBP", "宜宾", "宜宾菜坝机场", "yibin" },
    { "YCU", "运城", "运城关公机场", "yuncheng" },
    { "INC", "银川", "银川河东机场", "yinchuan" },
    { "YIN", "伊宁", "伊宁机场", "yining" },
    { "YIW", "义乌", "义乌机场", "yiwu" },
    { "YUA", "元谋", "元谋机场", "yuanmou" },
    { "UYN", "榆林", "榆林榆阳机场", "yulin" },
    { "DYG", "张家界", "张家界荷花机场", "zhangjiajie" },
    { "ZHA", "湛江", "湛江机场", "zhanjiang" },
    { "ZAT", "昭通", "昭通机场", "zhaotong" },
    { "CGO", "郑州", "郑州新郑机场", "zhengzhou" },
    { "HSN", "舟山", "舟山普陀山机场", "zhoushan" },
    { "ZUH", "珠海", "珠海三灶机场", "zhuhai" },
};

} // namespace

// Appends without clearing, so a list built twice holds every row twice. ResolveCity keeps one hit
// per code and FindAirportName takes the first hit, so neither gives a different answer.
void BuildCityTable(CityList& list)
{
    // Rows go in in table order, and both lookups below depend on it: FindAirportName returns the
    // first row that matches, and ResolveCity's stable sort keeps table order within a rank.
    for (const CityRow& row : kCityRows)
        list.AddTail(CCityInfo { row.city, row.airport, row.code, row.pinyin, row.closed });
}

// Reads m_strSites as keys each ending in "&" and compares every key whole. For "吉祥航空&南方航空&" and
// the site "南方航空", the first key fails, its prefix is dropped, and the second key matches. An
// empty m_strSites gives false.
bool CCityAirports::AsksSite(std::string_view site) const
{
    // Whole keys only: "航空" is no site.
    std::string_view sites = m_strSites;
    // Only text followed by "&" is ever compared, so a key with no trailing "&" is never found.
    for (size_t end = sites.find('&'); end != std::string_view::npos; end = sites.find('&')) {
        if (sites.substr(0, end) == site)
            return true;
        // Drops the key just compared together with its "&", so the next find starts at the
        // following key.
        sites.remove_prefix(end + 1);
    }
    return false;
}

// Built once, on the first call, as a function-local static. The Shanghai row reads SiteRegistry()
// at that moment.
const std::vector<CCityAirports>& CitiesWithTwoAirports()
{
    // 上海: the sites that take a Hongqiao request once more for Pudong; the
    // others sell Shanghai as one city (春秋, 上航, 南航 list both airports) or
    // ask Pudong from the start (川航). 北京 and 成都: every airline site whose
    // flights use the second airport (records/data/make_data.py).
    static const std::vector<CCityAirports> cities = [] {
        // Each registry site flagged m_bPudongRepeat adds its key plus "&", the form AsksSite
        // reads. If no site is flagged, the string stays empty and Shanghai asks no site for PVG.
        std::string pudong;
        for (const SiteInfo& site : SiteRegistry())
            if (site.m_bPudongRepeat)
                pudong += std::string(site.m_szKey) + "&";
        // Field order: city, main code, second code, second place, main place, short name, sites.
        return std::vector<CCityAirports> {
            { "上海", "SHA", "PVG", "上海浦东", "上海虹桥", "浦东", pudong },
            { "北京", "PEK", "PKX", "北京大兴", "北京", "大兴",
                "上海航空&吉祥航空&南方航空&东方航空&山东航空&中国国航&四川航空&深圳航空&厦门航空&海南航空&"
                "金鹿航空&西部航空&" },
            { "成都", "CTU", "TFU", "成都天府", "成都", "天府",
                "吉祥航空&南方航空&东方航空&山东航空&中国国航&四川航空&深圳航空&厦门航空&海南航空&" },
        };
    }();
    // The vector lives until the program ends, so the pointers that FindCityAirports and
    // ResolveCity hand out stay valid.
    return cities;
}

// Matches the main code exactly and case-sensitively: "SHA" gives the Shanghai entry, while "PVG"
// and "sha" give null.
const CCityAirports* FindCityAirports(std::string_view mainCode)
{
    for (const CCityAirports& city : CitiesWithTwoAirports())
        if (mainCode == city.m_szMainCode)
            return &city;
    return nullptr;
}

// Closed rows are searched too, so a stored search that names 南苑 still gets its airport name. "浦东"
// gives 上海浦东机场, the first row that contains it.
std::string FindAirportName(const CityList& list, std::string_view place)
{
    // An empty place would be "contained" in the first row and print every
    // offer without a place as 北京首都机场.
    if (place.empty())
        return "";
    for (const CCityInfo& row : list)
        if (txt::Find(row.m_strAirport, place) >= 0)
            return row.m_strAirport;
    return "";
}

const CCityInfo* ResolveCity(const CityList& list, std::string_view text)
{
    // Empty text matches nothing, not every row.
    if (text.empty())
        return nullptr;
    // 大兴 is also part of 铜仁大兴机场: a second airport's own name is taken
    // before any part of a name.
    for (const CCityAirports& city : CitiesWithTwoAirports())
        if (text == city.m_szShortName || text == city.m_szSecondPlace)
            for (const CCityInfo& row : list)
                if (row.m_strCode == city.m_szSecondCode && row.IsOpen())
                    return &row;
    // ASCII-folded copies of the text: `lower` is for pinyin and `upper` is for codes. "Pek" gives
    // "pek" and "PEK", so it matches PEK by code at rank 0.
    std::string lower(text), upper(text);
    for (size_t i = 0; i < lower.size(); ++i) {
        // ASCII only: the bytes of a GBK character are left alone.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        lower[i] = c < 0x80 ? static_cast<char>(std::tolower(c)) : text[i];
        upper[i] = c < 0x80 ? static_cast<char>(std::toupper(c)) : text[i];
    }
    // Whether `whole` begins with `part`. The text is never empty here, so an empty `part` cannot
    // match every row.
    auto startsWith
        = [](const std::string& whole, std::string_view part) { return whole.compare(0, part.size(), part) == 0; };
    // `hits` pairs a rank with a row. `seen` holds the codes already taken, so each airport code
    // appears at most once.
    std::vector<std::pair<int, const CCityInfo*>> hits;
    std::vector<std::string> seen;
    for (const CCityInfo& row : list) {
        if (!row.IsOpen())
            continue;
        // Rank 0 is an exact city name or code, 1 a city-name prefix, 2 a pinyin prefix, 3 a text
        // contained in the airport name, and -1 no match. Because the tests are else-if, a row
        // keeps the first rank it earns.
        int rank = -1;
        if (row.m_strCity == text)
            rank = 0;
        else if (startsWith(row.m_strCity, text))
            rank = 1;
        else if (startsWith(row.m_strPinyin, lower))
            rank = 2;
        else if (row.m_strCode == upper)
            rank = 0;
        else if (txt::Find(row.m_strAirport, text) >= 0)
            rank = 3;
        // Closed rows were skipped above, so a code is shown only once, and only for an open row.
        if (rank < 0 || std::find(seen.begin(), seen.end(), row.m_strCode) != seen.end())
            continue;
        seen.push_back(row.m_strCode);
        hits.emplace_back(rank, &row);
    }
    // The stable sort keeps table order among equal ranks. For "北京", PEK and PKX both rank 0, and
    // PEK stays first.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only the 12 best hits go on to the exact-match pass and the single-hit test.
    if (hits.size() > 12)
        hits.resize(12);
    // Returns the first exact city, code or pinyin match. "shanghai" ranks SHA and PVG at 2 by
    // pinyin, equals SHA's pinyin, and gives SHA.
    for (const auto& [rank, row] : hits)
        if (row->m_strCity == text || row->m_strCode == upper || row->m_strPinyin == lower)
            return row;
    // A lone partial hit is taken: "虹桥" appears only in 上海虹桥机场, so it gives SHA. "shang" hits both
    // Shanghai rows without an exact match, so it gives null.
    return hits.size() == 1 ? hits.front().second : nullptr;
}
