// User-perceived characters (extended grapheme clusters) for length limits
// that must not split an emoji, a flag or a letter with its marks. The
// break-property table below was generated from the Unicode 14 character
// database; Hangul syllables are computed rather than listed.
#include "base/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tolvane::Text {

namespace {

// Finds the boundaries between user-perceived characters by decoding each code point, mapping it
// to a break property and comparing that with the property before it. The pair, plus a little
// running state for emoji joins and flags, decides whether a cluster ends there. The walk hands
// each boundary to a callback as a byte offset: counting adds one per call, while cutting a prefix
// stops the walk at the boundary after the last wanted cluster. The first cluster is never
// reported, so both callers start from one and deal with empty text or a zero count beforehand.
enum class B : uint8_t {
    other,
    // Kept apart from control because CR followed by LF is the one case where two such characters
    // stay together.
    cr,
    lf,
    control,
    // Joins to whatever precedes it, unless that is a control, CR or LF, and does not interrupt an
    // emoji sequence. The skin tones 1F3FB to 1F3FF are listed under this property, which is how a
    // tone stays with its emoji.
    extend,
    // Joins backwards just as extend does, but has its own value because it also lets a following
    // pictographic join.
    zwj,
    // Two of these make a flag, so whether a pair joins depends on how many came before, not on
    // the two properties alone.
    regionalIndicator,
    // Works forwards: the next character joins to it, unless that one is a control, CR or LF.
    prepend,
    // Joins backwards like extend, but ends an emoji sequence, so a ZWJ after it no longer links
    // two pictographics.
    spacingMark,
    // This value and the four after it serve Hangul. The first three are the separate leading,
    // vowel and trailing letters found in the table; lv and lvt are whole syllables without and
    // with a trailing letter, which property() computes.
    l,
    v,
    t,
    lv,
    lvt,
    // Breaks from its neighbour like an ordinary character unless a ZWJ links it to an earlier
    // pictographic.
    extendedPictographic,
};

// One table row. The table fills the fields by position, so their order here must match its rows.
struct Range {
    char32_t first;
    // Inclusive, so a single code point is a row with both ends equal.
    char32_t last;
    B value;
};

// Code point ranges whose break property is not "other", sorted and disjoint.
// clang-format off
constexpr Range kRanges[] = {
    {0x0, 0x9, B::control}, {0xA, 0xA, B::lf}, {0xB, 0xC, B::control},
    {0xD, 0xD, B::cr}, {0xE, 0x1F, B::control}, {0x7F, 0x9F, B::control},
    {0xA9, 0xA9, B::extendedPictographic}, {0xAD, 0xAD, B::control}, {0xAE, 0xAE, B::extendedPictographic},
    {0x300, 0x36F, B::extend}, {0x483, 0x489, B::extend}, {0x591, 0x5BD, B::extend},
    {0x5BF, 0x5BF, B::extend}, {0x5C1, 0x5C2, B::extend}, {0x5C4, 0x5C5, B::extend},
    {0x5C7, 0x5C7, B::extend}, {0x600, 0x605, B::prepend}, {0x610, 0x61A, B::extend},
    {0x61C, 0x61C, B::control}, {0x64B, 0x65F, B::extend}, {0x670, 0x670, B::extend},
    {0x6D6, 0x6DC, B::extend}, {0x6DD, 0x6DD, B::prepend}, {0x6DF, 0x6E4, B::extend},
    {0x6E7, 0x6E8, B::extend}, {0x6EA, 0x6ED, B::extend}, {0x70F, 0x70F, B::prepend},
    {0x711, 0x711, B::extend}, {0x730, 0x74A, B::extend}, {0x7A6, 0x7B0, B::extend},
    {0x7EB, 0x7F3, B::extend}, {0x7FD, 0x7FD, B::extend}, {0x816, 0x819, B::extend},
    {0x81B, 0x823, B::extend}, {0x825, 0x827, B::extend}, {0x829, 0x82D, B::extend},
    {0x859, 0x85B, B::extend}, {0x890, 0x891, B::prepend}, {0x898, 0x89F, B::extend},
    {0x8CA, 0x8E1, B::extend}, {0x8E2, 0x8E2, B::prepend}, {0x8E3, 0x902, B::extend},
    {0x903, 0x903, B::spacingMark}, {0x93A, 0x93A, B::extend}, {0x93B, 0x93B, B::spacingMark},
    {0x93C, 0x93C, B::extend}, {0x93E, 0x940, B::spacingMark}, {0x941, 0x948, B::extend},
    {0x949, 0x94C, B::spacingMark}, {0x94D, 0x94D, B::extend}, {0x94E, 0x94F, B::spacingMark},
    {0x951, 0x957, B::extend}, {0x962, 0x963, B::extend}, {0x981, 0x981, B::extend},
    {0x982, 0x983, B::spacingMark}, {0x9BC, 0x9BC, B::extend}, {0x9BE, 0x9BE, B::extend},
    {0x9BF, 0x9C0, B::spacingMark}, {0x9C1, 0x9C4, B::extend}, {0x9C7, 0x9C8, B::spacingMark},
    {0x9CB, 0x9CC, B::spacingMark}, {0x9CD, 0x9CD, B::extend}, {0x9D7, 0x9D7, B::extend},
    {0x9E2, 0x9E3, B::extend}, {0x9FE, 0x9FE, B::extend}, {0xA01, 0xA02, B::extend},
    {0xA03, 0xA03, B::spacingMark}, {0xA3C, 0xA3C, B::extend}, {0xA3E, 0xA40, B::spacingMark},
    {0xA41, 0xA42, B::extend}, {0xA47, 0xA48, B::extend}, {0xA4B, 0xA4D, B::extend},
    {0xA51, 0xA51, B::extend}, {0xA70, 0xA71, B::extend}, {0xA75, 0xA75, B::extend},
    {0xA81, 0xA82, B::extend}, {0xA83, 0xA83, B::spacingMark}, {0xABC, 0xABC, B::extend},
    {0xABE, 0xAC0, B::spacingMark}, {0xAC1, 0xAC5, B::extend}, {0xAC7, 0xAC8, B::extend},
    {0xAC9, 0xAC9, B::spacingMark}, {0xACB, 0xACC, B::spacingMark}, {0xACD, 0xACD, B::extend},
    {0xAE2, 0xAE3, B::extend}, {0xAFA, 0xAFF, B::extend}, {0xB01, 0xB01, B::extend},
    {0xB02, 0xB03, B::spacingMark}, {0xB3C, 0xB3C, B::extend}, {0xB3E, 0xB3F, B::extend},
    {0xB40, 0xB40, B::spacingMark}, {0xB41, 0xB44, B::extend}, {0xB47, 0xB48, B::spacingMark},
    {0xB4B, 0xB4C, B::spacingMark}, {0xB4D, 0xB4D, B::extend}, {0xB55, 0xB57, B::extend},
    {0xB62, 0xB63, B::extend}, {0xB82, 0xB82, B::extend}, {0xBBE, 0xBBE, B::extend},
    {0xBBF, 0xBBF, B::spacingMark}, {0xBC0, 0xBC0, B::extend}, {0xBC1, 0xBC2, B::spacingMark},
    {0xBC6, 0xBC8, B::spacingMark}, {0xBCA, 0xBCC, B::spacingMark}, {0xBCD, 0xBCD, B::extend},
    {0xBD7, 0xBD7, B::extend}, {0xC00, 0xC00, B::extend}, {0xC01, 0xC03, B::spacingMark},
    {0xC04, 0xC04, B::extend}, {0xC3C, 0xC3C, B::extend}, {0xC3E, 0xC40, B::extend},
    {0xC41, 0xC44, B::spacingMark}, {0xC46, 0xC48, B::extend}, {0xC4A, 0xC4D, B::extend},
    {0xC55, 0xC56, B::extend}, {0xC62, 0xC63, B::extend}, {0xC81, 0xC81, B::extend},
    {0xC82, 0xC83, B::spacingMark}, {0xCBC, 0xCBC, B::extend}, {0xCBE, 0xCBE, B::spacingMark},
    {0xCBF, 0xCBF, B::extend}, {0xCC0, 0xCC1, B::spacingMark}, {0xCC2, 0xCC2, B::extend},
    {0xCC3, 0xCC4, B::spacingMark}, {0xCC6, 0xCC6, B::extend}, {0xCC7, 0xCC8, B::spacingMark},
    {0xCCA, 0xCCB, B::spacingMark}, {0xCCC, 0xCCD, B::extend}, {0xCD5, 0xCD6, B::extend},
    {0xCE2, 0xCE3, B::extend}, {0xD00, 0xD01, B::extend}, {0xD02, 0xD03, B::spacingMark},
    {0xD3B, 0xD3C, B::extend}, {0xD3E, 0xD3E, B::extend}, {0xD3F, 0xD40, B::spacingMark},
    {0xD41, 0xD44, B::extend}, {0xD46, 0xD48, B::spacingMark}, {0xD4A, 0xD4C, B::spacingMark},
    {0xD4D, 0xD4D, B::extend}, {0xD4E, 0xD4E, B::prepend}, {0xD57, 0xD57, B::extend},
    {0xD62, 0xD63, B::extend}, {0xD81, 0xD81, B::extend}, {0xD82, 0xD83, B::spacingMark},
    {0xDCA, 0xDCA, B::extend}, {0xDCF, 0xDCF, B::extend}, {0xDD0, 0xDD1, B::spacingMark},
    {0xDD2, 0xDD4, B::extend}, {0xDD6, 0xDD6, B::extend}, {0xDD8, 0xDDE, B::spacingMark},
    {0xDDF, 0xDDF, B::extend}, {0xDF2, 0xDF3, B::spacingMark}, {0xE31, 0xE31, B::extend},
    {0xE33, 0xE33, B::spacingMark}, {0xE34, 0xE3A, B::extend}, {0xE47, 0xE4E, B::extend},
    {0xEB1, 0xEB1, B::extend}, {0xEB3, 0xEB3, B::spacingMark}, {0xEB4, 0xEBC, B::extend},
    {0xEC8, 0xECD, B::extend}, {0xF18, 0xF19, B::extend}, {0xF35, 0xF35, B::extend},
    {0xF37, 0xF37, B::extend}, {0xF39, 0xF39, B::extend}, {0xF3E, 0xF3F, B::spacingMark},
    {0xF71, 0xF7E, B::extend}, {0xF7F, 0xF7F, B::spacingMark}, {0xF80, 0xF84, B::extend},
    {0xF86, 0xF87, B::extend}, {0xF8D, 0xF97, B::extend}, {0xF99, 0xFBC, B::extend},
    {0xFC6, 0xFC6, B::extend}, {0x102D, 0x1030, B::extend}, {0x1031, 0x1031, B::spacingMark},
    {0x1032, 0x1037, B::extend}, {0x1039, 0x103A, B::extend}, {0x103B, 0x103C, B::spacingMark},
    {0x103D, 0x103E, B::extend}, {0x1056, 0x1057, B::spacingMark}, {0x1058, 0x1059, B::extend},
    {0x105E, 0x1060, B::extend}, {0x1071, 0x1074, B::extend}, {0x1082, 0x1082, B::extend},
    {0x1084, 0x1084, B::spacingMark}, {0x1085, 0x1086, B::extend}, {0x108D, 0x108D, B::extend},
    {0x109D, 0x109D, B::extend}, {0x1100, 0x115F, B::l}, {0x1160, 0x11A7, B::v},
    {0x11A8, 0x11FF, B::t}, {0x135D, 0x135F, B::extend}, {0x1712, 0x1714, B::extend},
    {0x1715, 0x1715, B::spacingMark}, {0x1732, 0x1733, B::extend}, {0x1734, 0x1734, B::spacingMark},
    {0x1752, 0x1753, B::extend}, {0x1772, 0x1773, B::extend}, {0x17B4, 0x17B5, B::extend},
    {0x17B6, 0x17B6, B::spacingMark}, {0x17B7, 0x17BD, B::extend}, {0x17BE, 0x17C5, B::spacingMark},
    {0x17C6, 0x17C6, B::extend}, {0x17C7, 0x17C8, B::spacingMark}, {0x17C9, 0x17D3, B::extend},
    {0x17DD, 0x17DD, B::extend}, {0x180B, 0x180D, B::extend}, {0x180E, 0x180E, B::control},
    {0x180F, 0x180F, B::extend}, {0x1885, 0x1886, B::extend}, {0x18A9, 0x18A9, B::extend},
    {0x1920, 0x1922, B::extend}, {0x1923, 0x1926, B::spacingMark}, {0x1927, 0x1928, B::extend},
    {0x1929, 0x192B, B::spacingMark}, {0x1930, 0x1931, B::spacingMark}, {0x1932, 0x1932, B::extend},
    {0x1933, 0x1938, B::spacingMark}, {0x1939, 0x193B, B::extend}, {0x1A17, 0x1A18, B::extend},
    {0x1A19, 0x1A1A, B::spacingMark}, {0x1A1B, 0x1A1B, B::extend}, {0x1A55, 0x1A55, B::spacingMark},
    {0x1A56, 0x1A56, B::extend}, {0x1A57, 0x1A57, B::spacingMark}, {0x1A58, 0x1A5E, B::extend},
    {0x1A60, 0x1A60, B::extend}, {0x1A62, 0x1A62, B::extend}, {0x1A65, 0x1A6C, B::extend},
    {0x1A6D, 0x1A72, B::spacingMark}, {0x1A73, 0x1A7C, B::extend}, {0x1A7F, 0x1A7F, B::extend},
    {0x1AB0, 0x1ACE, B::extend}, {0x1B00, 0x1B03, B::extend}, {0x1B04, 0x1B04, B::spacingMark},
    {0x1B34, 0x1B3A, B::extend}, {0x1B3B, 0x1B3B, B::spacingMark}, {0x1B3C, 0x1B3C, B::extend},
    {0x1B3D, 0x1B41, B::spacingMark}, {0x1B42, 0x1B42, B::extend}, {0x1B43, 0x1B44, B::spacingMark},
    {0x1B6B, 0x1B73, B::extend}, {0x1B80, 0x1B81, B::extend}, {0x1B82, 0x1B82, B::spacingMark},
    {0x1BA1, 0x1BA1, B::spacingMark}, {0x1BA2, 0x1BA5, B::extend}, {0x1BA6, 0x1BA7, B::spacingMark},
    {0x1BA8, 0x1BA9, B::extend}, {0x1BAA, 0x1BAA, B::spacingMark}, {0x1BAB, 0x1BAD, B::extend},
    {0x1BE6, 0x1BE6, B::extend}, {0x1BE7, 0x1BE7, B::spacingMark}, {0x1BE8, 0x1BE9, B::extend},
    {0x1BEA, 0x1BEC, B::spacingMark}, {0x1BED, 0x1BED, B::extend}, {0x1BEE, 0x1BEE, B::spacingMark},
    {0x1BEF, 0x1BF1, B::extend}, {0x1BF2, 0x1BF3, B::spacingMark}, {0x1C24, 0x1C2B, B::spacingMark},
    {0x1C2C, 0x1C33, B::extend}, {0x1C34, 0x1C35, B::spacingMark}, {0x1C36, 0x1C37, B::extend},
    {0x1CD0, 0x1CD2, B::extend}, {0x1CD4, 0x1CE0, B::extend}, {0x1CE1, 0x1CE1, B::spacingMark},
    {0x1CE2, 0x1CE8, B::extend}, {0x1CED, 0x1CED, B::extend}, {0x1CF4, 0x1CF4, B::extend},
    {0x1CF7, 0x1CF7, B::spacingMark}, {0x1CF8, 0x1CF9, B::extend}, {0x1DC0, 0x1DFF, B::extend},
    {0x200B, 0x200B, B::control}, {0x200C, 0x200C, B::extend}, {0x200D, 0x200D, B::zwj},
    {0x200E, 0x200F, B::control}, {0x2028, 0x202E, B::control}, {0x203C, 0x203C, B::extendedPictographic},
    {0x2049, 0x2049, B::extendedPictographic}, {0x2060, 0x206F, B::control}, {0x20D0, 0x20F0, B::extend},
    {0x2122, 0x2122, B::extendedPictographic}, {0x2139, 0x2139, B::extendedPictographic}, {0x2194, 0x2199, B::extendedPictographic},
    {0x21A9, 0x21AA, B::extendedPictographic}, {0x231A, 0x231B, B::extendedPictographic}, {0x2328, 0x2328, B::extendedPictographic},
    {0x2388, 0x2388, B::extendedPictographic}, {0x23CF, 0x23CF, B::extendedPictographic}, {0x23E9, 0x23F3, B::extendedPictographic},
    {0x23F8, 0x23FA, B::extendedPictographic}, {0x24C2, 0x24C2, B::extendedPictographic}, {0x25AA, 0x25AB, B::extendedPictographic},
    {0x25B6, 0x25B6, B::extendedPictographic}, {0x25C0, 0x25C0, B::extendedPictographic}, {0x25FB, 0x25FE, B::extendedPictographic},
    {0x2600, 0x2605, B::extendedPictographic}, {0x2607, 0x2612, B::extendedPictographic}, {0x2614, 0x2685, B::extendedPictographic},
    {0x2690, 0x2705, B::extendedPictographic}, {0x2708, 0x2712, B::extendedPictographic}, {0x2714, 0x2714, B::extendedPictographic},
    {0x2716, 0x2716, B::extendedPictographic}, {0x271D, 0x271D, B::extendedPictographic}, {0x2721, 0x2721, B::extendedPictographic},
    {0x2728, 0x2728, B::extendedPictographic}, {0x2733, 0x2734, B::extendedPictographic}, {0x2744, 0x2744, B::extendedPictographic},
    {0x2747, 0x2747, B::extendedPictographic}, {0x274C, 0x274C, B::extendedPictographic}, {0x274E, 0x274E, B::extendedPictographic},
    {0x2753, 0x2755, B::extendedPictographic}, {0x2757, 0x2757, B::extendedPictographic}, {0x2763, 0x2767, B::extendedPictographic},
    {0x2795, 0x2797, B::extendedPictographic}, {0x27A1, 0x27A1, B::extendedPictographic}, {0x27B0, 0x27B0, B::extendedPictographic},
    {0x27BF, 0x27BF, B::extendedPictographic}, {0x2934, 0x2935, B::extendedPictographic}, {0x2B05, 0x2B07, B::extendedPictographic},
    {0x2B1B, 0x2B1C, B::extendedPictographic}, {0x2B50, 0x2B50, B::extendedPictographic}, {0x2B55, 0x2B55, B::extendedPictographic},
    {0x2CEF, 0x2CF1, B::extend}, {0x2D7F, 0x2D7F, B::extend}, {0x2DE0, 0x2DFF, B::extend},
    {0x302A, 0x302F, B::extend}, {0x3030, 0x3030, B::extendedPictographic}, {0x303D, 0x303D, B::extendedPictographic},
    {0x3099, 0x309A, B::extend}, {0x3297, 0x3297, B::extendedPictographic}, {0x3299, 0x3299, B::extendedPictographic},
    {0xA66F, 0xA672, B::extend}, {0xA674, 0xA67D, B::extend}, {0xA69E, 0xA69F, B::extend},
    {0xA6F0, 0xA6F1, B::extend}, {0xA802, 0xA802, B::extend}, {0xA806, 0xA806, B::extend},
    {0xA80B, 0xA80B, B::extend}, {0xA823, 0xA824, B::spacingMark}, {0xA825, 0xA826, B::extend},
    {0xA827, 0xA827, B::spacingMark}, {0xA82C, 0xA82C, B::extend}, {0xA880, 0xA881, B::spacingMark},
    {0xA8B4, 0xA8C3, B::spacingMark}, {0xA8C4, 0xA8C5, B::extend}, {0xA8E0, 0xA8F1, B::extend},
    {0xA8FF, 0xA8FF, B::extend}, {0xA926, 0xA92D, B::extend}, {0xA947, 0xA951, B::extend},
    {0xA952, 0xA953, B::spacingMark}, {0xA960, 0xA97C, B::l}, {0xA980, 0xA982, B::extend},
    {0xA983, 0xA983, B::spacingMark}, {0xA9B3, 0xA9B3, B::extend}, {0xA9B4, 0xA9B5, B::spacingMark},
    {0xA9B6, 0xA9B9, B::extend}, {0xA9BA, 0xA9BB, B::spacingMark}, {0xA9BC, 0xA9BD, B::extend},
    {0xA9BE, 0xA9C0, B::spacingMark}, {0xA9E5, 0xA9E5, B::extend}, {0xAA29, 0xAA2E, B::extend},
    {0xAA2F, 0xAA30, B::spacingMark}, {0xAA31, 0xAA32, B::extend}, {0xAA33, 0xAA34, B::spacingMark},
    {0xAA35, 0xAA36, B::extend}, {0xAA43, 0xAA43, B::extend}, {0xAA4C, 0xAA4C, B::extend},
    {0xAA4D, 0xAA4D, B::spacingMark}, {0xAA7C, 0xAA7C, B::extend}, {0xAAB0, 0xAAB0, B::extend},
    {0xAAB2, 0xAAB4, B::extend}, {0xAAB7, 0xAAB8, B::extend}, {0xAABE, 0xAABF, B::extend},
    {0xAAC1, 0xAAC1, B::extend}, {0xAAEB, 0xAAEB, B::spacingMark}, {0xAAEC, 0xAAED, B::extend},
    {0xAAEE, 0xAAEF, B::spacingMark}, {0xAAF5, 0xAAF5, B::spacingMark}, {0xAAF6, 0xAAF6, B::extend},
    {0xABE3, 0xABE4, B::spacingMark}, {0xABE5, 0xABE5, B::extend}, {0xABE6, 0xABE7, B::spacingMark},
    {0xABE8, 0xABE8, B::extend}, {0xABE9, 0xABEA, B::spacingMark}, {0xABEC, 0xABEC, B::spacingMark},
    {0xABED, 0xABED, B::extend}, {0xD7B0, 0xD7C6, B::v}, {0xD7CB, 0xD7FB, B::t},
    {0xFB1E, 0xFB1E, B::extend}, {0xFE00, 0xFE0F, B::extend}, {0xFE20, 0xFE2F, B::extend},
    {0xFEFF, 0xFEFF, B::control}, {0xFF9E, 0xFF9F, B::extend}, {0xFFF0, 0xFFFB, B::control},
    {0x101FD, 0x101FD, B::extend}, {0x102E0, 0x102E0, B::extend}, {0x10376, 0x1037A, B::extend},
    {0x10A01, 0x10A03, B::extend}, {0x10A05, 0x10A06, B::extend}, {0x10A0C, 0x10A0F, B::extend},
    {0x10A38, 0x10A3A, B::extend}, {0x10A3F, 0x10A3F, B::extend}, {0x10AE5, 0x10AE6, B::extend},
    {0x10D24, 0x10D27, B::extend}, {0x10EAB, 0x10EAC, B::extend}, {0x10F46, 0x10F50, B::extend},
    {0x10F82, 0x10F85, B::extend}, {0x11000, 0x11000, B::spacingMark}, {0x11001, 0x11001, B::extend},
    {0x11002, 0x11002, B::spacingMark}, {0x11038, 0x11046, B::extend}, {0x11070, 0x11070, B::extend},
    {0x11073, 0x11074, B::extend}, {0x1107F, 0x11081, B::extend}, {0x11082, 0x11082, B::spacingMark},
    {0x110B0, 0x110B2, B::spacingMark}, {0x110B3, 0x110B6, B::extend}, {0x110B7, 0x110B8, B::spacingMark},
    {0x110B9, 0x110BA, B::extend}, {0x110BD, 0x110BD, B::prepend}, {0x110C2, 0x110C2, B::extend},
    {0x110CD, 0x110CD, B::prepend}, {0x11100, 0x11102, B::extend}, {0x11127, 0x1112B, B::extend},
    {0x1112C, 0x1112C, B::spacingMark}, {0x1112D, 0x11134, B::extend}, {0x11145, 0x11146, B::spacingMark},
    {0x11173, 0x11173, B::extend}, {0x11180, 0x11181, B::extend}, {0x11182, 0x11182, B::spacingMark},
    {0x111B3, 0x111B5, B::spacingMark}, {0x111B6, 0x111BE, B::extend}, {0x111BF, 0x111C0, B::spacingMark},
    {0x111C2, 0x111C3, B::prepend}, {0x111C9, 0x111CC, B::extend}, {0x111CE, 0x111CE, B::spacingMark},
    {0x111CF, 0x111CF, B::extend}, {0x1122C, 0x1122E, B::spacingMark}, {0x1122F, 0x11231, B::extend},
    {0x11232, 0x11233, B::spacingMark}, {0x11234, 0x11234, B::extend}, {0x11235, 0x11235, B::spacingMark},
    {0x11236, 0x11237, B::extend}, {0x1123E, 0x1123E, B::extend}, {0x112DF, 0x112DF, B::extend},
    {0x112E0, 0x112E2, B::spacingMark}, {0x112E3, 0x112EA, B::extend}, {0x11300, 0x11301, B::extend},
    {0x11302, 0x11303, B::spacingMark}, {0x1133B, 0x1133C, B::extend}, {0x1133E, 0x1133E, B::extend},
    {0x1133F, 0x1133F, B::spacingMark}, {0x11340, 0x11340, B::extend}, {0x11341, 0x11344, B::spacingMark},
    {0x11347, 0x11348, B::spacingMark}, {0x1134B, 0x1134D, B::spacingMark}, {0x11357, 0x11357, B::extend},
    {0x11362, 0x11363, B::spacingMark}, {0x11366, 0x1136C, B::extend}, {0x11370, 0x11374, B::extend},
    {0x11435, 0x11437, B::spacingMark}, {0x11438, 0x1143F, B::extend}, {0x11440, 0x11441, B::spacingMark},
    {0x11442, 0x11444, B::extend}, {0x11445, 0x11445, B::spacingMark}, {0x11446, 0x11446, B::extend},
    {0x1145E, 0x1145E, B::extend}, {0x114B0, 0x114B0, B::extend}, {0x114B1, 0x114B2, B::spacingMark},
    {0x114B3, 0x114B8, B::extend}, {0x114B9, 0x114B9, B::spacingMark}, {0x114BA, 0x114BA, B::extend},
    {0x114BB, 0x114BC, B::spacingMark}, {0x114BD, 0x114BD, B::extend}, {0x114BE, 0x114BE, B::spacingMark},
    {0x114BF, 0x114C0, B::extend}, {0x114C1, 0x114C1, B::spacingMark}, {0x114C2, 0x114C3, B::extend},
    {0x115AF, 0x115AF, B::extend}, {0x115B0, 0x115B1, B::spacingMark}, {0x115B2, 0x115B5, B::extend},
    {0x115B8, 0x115BB, B::spacingMark}, {0x115BC, 0x115BD, B::extend}, {0x115BE, 0x115BE, B::spacingMark},
    {0x115BF, 0x115C0, B::extend}, {0x115DC, 0x115DD, B::extend}, {0x11630, 0x11632, B::spacingMark},
    {0x11633, 0x1163A, B::extend}, {0x1163B, 0x1163C, B::spacingMark}, {0x1163D, 0x1163D, B::extend},
    {0x1163E, 0x1163E, B::spacingMark}, {0x1163F, 0x11640, B::extend}, {0x116AB, 0x116AB, B::extend},
    {0x116AC, 0x116AC, B::spacingMark}, {0x116AD, 0x116AD, B::extend}, {0x116AE, 0x116AF, B::spacingMark},
    {0x116B0, 0x116B5, B::extend}, {0x116B6, 0x116B6, B::spacingMark}, {0x116B7, 0x116B7, B::extend},
    {0x1171D, 0x1171F, B::extend}, {0x11722, 0x11725, B::extend}, {0x11726, 0x11726, B::spacingMark},
    {0x11727, 0x1172B, B::extend}, {0x1182C, 0x1182E, B::spacingMark}, {0x1182F, 0x11837, B::extend},
    {0x11838, 0x11838, B::spacingMark}, {0x11839, 0x1183A, B::extend}, {0x11930, 0x11930, B::extend},
    {0x11931, 0x11935, B::spacingMark}, {0x11937, 0x11938, B::spacingMark}, {0x1193B, 0x1193C, B::extend},
    {0x1193D, 0x1193D, B::spacingMark}, {0x1193E, 0x1193E, B::extend}, {0x1193F, 0x1193F, B::prepend},
    {0x11940, 0x11940, B::spacingMark}, {0x11941, 0x11941, B::prepend}, {0x11942, 0x11942, B::spacingMark},
    {0x11943, 0x11943, B::extend}, {0x119D1, 0x119D3, B::spacingMark}, {0x119D4, 0x119D7, B::extend},
    {0x119DA, 0x119DB, B::extend}, {0x119DC, 0x119DF, B::spacingMark}, {0x119E0, 0x119E0, B::extend},
    {0x119E4, 0x119E4, B::spacingMark}, {0x11A01, 0x11A0A, B::extend}, {0x11A33, 0x11A38, B::extend},
    {0x11A39, 0x11A39, B::spacingMark}, {0x11A3A, 0x11A3A, B::prepend}, {0x11A3B, 0x11A3E, B::extend},
    {0x11A47, 0x11A47, B::extend}, {0x11A51, 0x11A56, B::extend}, {0x11A57, 0x11A58, B::spacingMark},
    {0x11A59, 0x11A5B, B::extend}, {0x11A84, 0x11A89, B::prepend}, {0x11A8A, 0x11A96, B::extend},
    {0x11A97, 0x11A97, B::spacingMark}, {0x11A98, 0x11A99, B::extend}, {0x11C2F, 0x11C2F, B::spacingMark},
    {0x11C30, 0x11C36, B::extend}, {0x11C38, 0x11C3D, B::extend}, {0x11C3E, 0x11C3E, B::spacingMark},
    {0x11C3F, 0x11C3F, B::extend}, {0x11C92, 0x11CA7, B::extend}, {0x11CA9, 0x11CA9, B::spacingMark},
    {0x11CAA, 0x11CB0, B::extend}, {0x11CB1, 0x11CB1, B::spacingMark}, {0x11CB2, 0x11CB3, B::extend},
    {0x11CB4, 0x11CB4, B::spacingMark}, {0x11CB5, 0x11CB6, B::extend}, {0x11D31, 0x11D36, B::extend},
    {0x11D3A, 0x11D3A, B::extend}, {0x11D3C, 0x11D3D, B::extend}, {0x11D3F, 0x11D45, B::extend},
    {0x11D46, 0x11D46, B::prepend}, {0x11D47, 0x11D47, B::extend}, {0x11D8A, 0x11D8E, B::spacingMark},
    {0x11D90, 0x11D91, B::extend}, {0x11D93, 0x11D94, B::spacingMark}, {0x11D95, 0x11D95, B::extend},
    {0x11D96, 0x11D96, B::spacingMark}, {0x11D97, 0x11D97, B::extend}, {0x11EF3, 0x11EF4, B::extend},
    {0x11EF5, 0x11EF6, B::spacingMark}, {0x13430, 0x13438, B::control}, {0x16AF0, 0x16AF4, B::extend},
    {0x16B30, 0x16B36, B::extend}, {0x16F4F, 0x16F4F, B::extend}, {0x16F51, 0x16F87, B::spacingMark},
    {0x16F8F, 0x16F92, B::extend}, {0x16FE4, 0x16FE4, B::extend}, {0x16FF0, 0x16FF1, B::spacingMark},
    {0x1BC9D, 0x1BC9E, B::extend}, {0x1BCA0, 0x1BCA3, B::control}, {0x1CF00, 0x1CF2D, B::extend},
    {0x1CF30, 0x1CF46, B::extend}, {0x1D165, 0x1D165, B::extend}, {0x1D166, 0x1D166, B::spacingMark},
    {0x1D167, 0x1D169, B::extend}, {0x1D16D, 0x1D16D, B::spacingMark}, {0x1D16E, 0x1D172, B::extend},
    {0x1D173, 0x1D17A, B::control}, {0x1D17B, 0x1D182, B::extend}, {0x1D185, 0x1D18B, B::extend},
    {0x1D1AA, 0x1D1AD, B::extend}, {0x1D242, 0x1D244, B::extend}, {0x1DA00, 0x1DA36, B::extend},
    {0x1DA3B, 0x1DA6C, B::extend}, {0x1DA75, 0x1DA75, B::extend}, {0x1DA84, 0x1DA84, B::extend},
    {0x1DA9B, 0x1DA9F, B::extend}, {0x1DAA1, 0x1DAAF, B::extend}, {0x1E000, 0x1E006, B::extend},
    {0x1E008, 0x1E018, B::extend}, {0x1E01B, 0x1E021, B::extend}, {0x1E023, 0x1E024, B::extend},
    {0x1E026, 0x1E02A, B::extend}, {0x1E130, 0x1E136, B::extend}, {0x1E2AE, 0x1E2AE, B::extend},
    {0x1E2EC, 0x1E2EF, B::extend}, {0x1E8D0, 0x1E8D6, B::extend}, {0x1E944, 0x1E94A, B::extend},
    {0x1F000, 0x1F0FF, B::extendedPictographic}, {0x1F10D, 0x1F10F, B::extendedPictographic}, {0x1F12F, 0x1F12F, B::extendedPictographic},
    {0x1F16C, 0x1F171, B::extendedPictographic}, {0x1F17E, 0x1F17F, B::extendedPictographic}, {0x1F18E, 0x1F18E, B::extendedPictographic},
    {0x1F191, 0x1F19A, B::extendedPictographic}, {0x1F1AD, 0x1F1E5, B::extendedPictographic}, {0x1F1E6, 0x1F1FF, B::regionalIndicator},
    {0x1F201, 0x1F20F, B::extendedPictographic}, {0x1F21A, 0x1F21A, B::extendedPictographic}, {0x1F22F, 0x1F22F, B::extendedPictographic},
    {0x1F232, 0x1F23A, B::extendedPictographic}, {0x1F23C, 0x1F23F, B::extendedPictographic}, {0x1F249, 0x1F3FA, B::extendedPictographic},
    {0x1F3FB, 0x1F3FF, B::extend}, {0x1F400, 0x1F53D, B::extendedPictographic}, {0x1F546, 0x1F64F, B::extendedPictographic},
    {0x1F680, 0x1F6FF, B::extendedPictographic}, {0x1F774, 0x1F77F, B::extendedPictographic}, {0x1F7D5, 0x1F7FF, B::extendedPictographic},
    {0x1F80C, 0x1F80F, B::extendedPictographic}, {0x1F848, 0x1F84F, B::extendedPictographic}, {0x1F85A, 0x1F85F, B::extendedPictographic},
    {0x1F888, 0x1F88F, B::extendedPictographic}, {0x1F8AE, 0x1F8FF, B::extendedPictographic}, {0x1F90C, 0x1F93A, B::extendedPictographic},
    {0x1F93C, 0x1F945, B::extendedPictographic}, {0x1F947, 0x1FAFF, B::extendedPictographic}, {0x1FC00, 0x1FFFD, B::extendedPictographic},
    {0xE0000, 0xE001F, B::control}, {0xE0020, 0xE007F, B::extend}, {0xE0080, 0xE00FF, B::control},
    {0xE0100, 0xE01EF, B::extend}, {0xE01F0, 0xE0FFF, B::control},
};
// clang-format on

B property(char32_t cp) {
    // Syllables come in blocks of 28, one without a trailing letter and then 27 with one: AC00
    // gives remainder 0 and lv, AC01 gives 1 and lvt, AC1C gives 28 % 28 = 0 and lv again. The
    // table has no rows for this span, so without this line these syllables would read as other
    // and the letters after them would split off.
    if (cp >= 0xAC00 && cp <= 0xD7A3) return (cp - 0xAC00) % 28 == 0 ? B::lv : B::lvt;
    // Finds the first row that starts above cp, so the row just before it is the only one that can
    // contain cp. This holds only while the rows stay sorted and disjoint. For 0x301 the search
    // stops at the row starting at 0x483, and the one before it, 0x300 to 0x36F, gives extend.
    const auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), cp,
                                     [](char32_t c, const Range& r) { return c < r.first; });
    // Keeps std::prev from stepping in front of the table. The first row starts at 0, so this
    // would matter only if that row were removed.
    if (it == std::begin(kRanges)) return B::other;
    const Range& r = *std::prev(it);
    // The row may end before cp, which then lies in a gap: "A" (0x41) lands on the row 0xE to
    // 0x1F, is past its end and is other.
    return cp <= r.last ? r.value : B::other;
}

// The character at `i` and its length in bytes; an invalid sequence reads as
// U+FFFD, a character of its own.
char32_t decode(std::string_view s, size_t i, size_t& length) {
    // Works on a copy because decodeUTF8 moves the position it is given, while the walk needs its
    // own offset unmoved to report it as a boundary.
    size_t end = i;
    const char32_t cp = decodeUTF8(s, end);
    // At least 1 even for invalid bytes, since decodeUTF8 consumes the lead byte in any case; the
    // loop in walkClusters relies on this to end.
    length = end - i;
    // U+FFFD is in no row of the table and so counts as other. Invalid bytes therefore start a
    // cluster of their own after ordinary text, and a combining mark that follows them joins to
    // them.
    return cp == notUTF8 ? U'\uFFFD' : cp;
}

// Walks the clusters of a text, calling `onBoundary(byteOffset)` before every
// cluster but the first; stops early when it returns false.
template <typename F> void walkClusters(std::string_view s, F onBoundary) {
    // decode() needs a position inside the text, so an empty one must leave before the first read.
    if (s.empty()) return;
    size_t len = 0;
    // The first character has nothing before it to be compared with. It only seeds the state, and
    // this is why no boundary is reported at offset 0.
    B prev = property(decode(s, 0, len));
    size_t i = len;
    // State for the emoji-sequence rule: an extended pictographic followed by
    // Extend* and now ZWJ. And the parity of the current run of regional indicators.
    bool pictographicRun = prev == B::extendedPictographic;
    // Starts false because even a text that opens with a ZWJ has no pictographic in front of it.
    bool zwjAfterPictographic = false;
    // Counts the indicators in the current run up to and including prev, starting again at 1
    // whenever one opens a new cluster.
    int regionalCount = prev == B::regionalIndicator ? 1 : 0;
    // On each pass i is the start of the character under test, prev is the property of the one
    // before it, and the three state variables describe the text up to prev. They must therefore
    // be updated only after the decision for cur has been made.
    while (i < s.size()) {
        const B cur = property(decode(s, i, len));
        // Set by the first test below that matches, so their order carries meaning. The control
        // tests stand ahead of the joining ones, so a combining mark after a line feed starts its
        // own cluster instead of attaching to the line break.
        bool join;
        // Must come before the two control tests, which would otherwise split CR LF. The Hangul
        // tests further down let letters build up a syllable: 1100, 1161, 11A8 are l, v, t, and
        // since l joins v and v joins t, the three make one cluster. A trailing letter can be
        // followed only by another trailing letter, so a new leading letter after it starts the
        // next syllable.
        if (prev == B::cr && cur == B::lf) join = true;
        else if (prev == B::cr || prev == B::lf || prev == B::control) join = false;
        else if (cur == B::cr || cur == B::lf || cur == B::control) join = false;
        else if (prev == B::l && (cur == B::l || cur == B::v || cur == B::lv || cur == B::lvt)) join = true;
        else if ((prev == B::lv || prev == B::v) && (cur == B::v || cur == B::t)) join = true;
        else if ((prev == B::lvt || prev == B::t) && cur == B::t) join = true;
        else if (cur == B::extend || cur == B::zwj || cur == B::spacingMark) join = true;
        else if (prev == B::prepend) join = true;
        else if (zwjAfterPictographic && cur == B::extendedPictographic) join = true;
        else if (prev == B::regionalIndicator && cur == B::regionalIndicator) join = regionalCount % 2 == 1;
        else join = false;

        // The callback runs only at a real boundary, with i at the first byte of the new cluster.
        // When it returns false the walk ends without decoding the rest, which makes a short
        // prefix of a long text cheap.
        if (!join && !onBoundary(i)) return;

        // Update the sequence states for the next step.
        if (cur == B::extendedPictographic) {
            // A pictographic opens a new run whether or not it joined, so chains can go on: in
            // man, ZWJ, woman, ZWJ, boy the woman joins through the first ZWJ and then serves as
            // the base for the second, giving one cluster.
            pictographicRun = true;
            zwjAfterPictographic = false;
        } else if (cur == B::extend && pictographicRun && !zwjAfterPictographic) {
            // still inside ExtPict Extend*
        } else if (cur == B::zwj && pictographicRun && !zwjAfterPictographic) {
            // Arms the join for the very next character only. A second ZWJ in a row does not match
            // this branch, falls through to the reset below, and a pictographic after it starts a
            // new cluster.
            zwjAfterPictographic = true;
        } else {
            // Anything else ends the sequence, including an extend that comes after the ZWJ: the
            // pictographic has to follow the ZWJ directly. Both flags are cleared together, as an
            // armed join makes no sense without its run.
            pictographicRun = false;
            zwjAfterPictographic = false;
        }
        // Keeps the pairing of flags right. For four indicators the count goes 1, 2, 1, 2: the
        // second joins because 1 is odd, the third does not because 2 is even and so restarts at
        // 1, and the fourth joins again, which makes two flags. Any other character sets it to 0,
        // so an indicator after a combining mark begins a new pair.
        regionalCount = cur == B::regionalIndicator ? (join ? regionalCount + 1 : 1) : 0;
        prev = cur;
        // Moves past the whole character using the length from the decode at the top of the loop,
        // so i never stops inside a valid sequence.
        i += len;
    }
}

} // namespace

size_t characterCount(std::string_view utf8) {
    // Needed because the count below starts at 1, which would be wrong for a text with no
    // characters.
    if (utf8.empty()) return 0;
    // Stands for the first cluster, which walkClusters does not report. For "e", U+0301, "x" the
    // only boundary is before the x, so the result is 2.
    size_t count = 1;
    walkClusters(utf8, [&](size_t) {
        ++count;
        // Asks for the next boundary; counting has to see the whole text.
        return true;
    });
    return count;
}

std::string prefixCharacters(std::string_view utf8, size_t count) {
    // The walk below starts with seen at 1 and could never meet a count of 0, so text that is not
    // plain ASCII would come back whole.
    if (count == 0) return {};
    // Every character takes at least a byte, so a text of no more bytes than
    // `count` is whole; and in plain ASCII without CR each byte is a character
    // of its own, unless a combining mark right after the cut extends the last.
    if (utf8.size() <= count) return std::string(utf8);
    // The return above leaves count smaller than the size, so count + 1 cannot overflow and the
    // range takes in the byte right after the cut. That byte shows whether a mark may belong to
    // the last character kept.
    const size_t ascii = std::min(utf8.size(), count + 1);
    // For "abcdef" and 3 the bytes "abcd" pass and "abc" is returned without any decoding. For
    // "ab", "e", U+0301 and 3 the fourth byte is 0xCC, so the walk decides instead and keeps the
    // accent with its letter.
    if (std::all_of(utf8.begin(), utf8.begin() + std::ptrdiff_t(ascii),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; }))
        return std::string(utf8.substr(0, count));
    // seen is the number of clusters begun so far, and the first one has begun already. end stays
    // at the full size if the walk finishes without reaching the limit, which returns the text
    // whole when it has count characters or fewer.
    size_t seen = 1, end = utf8.size();
    walkClusters(utf8, [&](size_t offset) {
        // A boundary met with count clusters already begun is where the next, unwanted one starts.
        // For "a", "e", U+0301, "b" and 2, the boundary at byte 1 raises seen to 2, and the one at
        // byte 4 sets end to 4, which keeps the letter and its accent.
        if (seen == count) {
            end = offset;
            return false;
        }
        ++seen;
        return true;
    });
    // end is either a cluster boundary or the size of the text, so no byte sequence is cut. The
    // bytes are copied as they were, so invalid ones stay as they are and are not turned into
    // U+FFFD.
    return std::string(utf8.substr(0, end));
}

} // namespace tolvane::Text
