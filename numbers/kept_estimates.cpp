// The kept estimates.
//
// Over every pair of single-precision inputs, 36,786 estimates differ from version 1.0.0's x86-64
// ones in their last bits; 94 of them show at two decimals, every one with a beamwidth
// below 4e-9 degrees and an estimate above 100 dB, where a unit is 8e-6 dB or more. Those 94 keep
// their old bits: the beamwidth and the aiming term (every Theta with that aiming term, as no
// aiming term changed) name the pair. tests/sweep/estimate_terms_sweep.cpp found them and holds the
// table to them.
#include "numbers/kept_estimates.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace omnidir {
namespace {

struct kept {
    std::uint32_t beamw;
    std::uint32_t aiming_term;
    std::uint32_t estimate;
};

// By beamwidth, then aiming term; the comment gives the value at two decimals, the new value it
// replaces, and the first Theta (by bit pattern) with that aiming term.
constexpr kept k_kept[] = {
    {0x01B0E8DEu, 0x3424965Du, 0x43C3F51Fu}, // 391.92, not 391.91 (Theta 0xC9EFE2F0)
    {0x02A492AAu, 0x3BDB1D51u, 0x43C11B86u}, // 386.22, not 386.21 (Theta 0xEAB59EEB)
    {0x0355CC70u, 0x3B609B8Bu, 0x43BF0852u}, // 382.07, not 382.06 (Theta 0x614B9140)
    {0x041D411Cu, 0x363477CBu, 0x43BCB000u}, // 377.38, not 377.37 (Theta 0xE849C825)
    {0x04C2CAEDu, 0x38013067u, 0x43BAB7AFu}, // 373.44, not 373.43 (Theta 0xD2332A09)
    {0x053DACF4u, 0x3B9A27A0u, 0x43B945C3u}, // 370.55, not 370.54 (Theta 0xD216ECCE)
    {0x053DACF4u, 0x3C7113D0u, 0x43B9470Bu}, // 370.56, not 370.55 (Theta 0x51ED4262)
    {0x053DACF4u, 0x3D6004F4u, 0x43B94C29u}, // 370.60, not 370.59 (Theta 0x58081BE3)
    {0x053DACF4u, 0x3D84827Au, 0x43B94D71u}, // 370.61, not 370.60 (Theta 0x499372DF)
    {0x053DACF4u, 0x3D99027Au, 0x43B94EB9u}, // 370.62, not 370.61 (Theta 0x61E40320)
    {0x053DACF4u, 0x3DAD827Au, 0x43B95001u}, // 370.63, not 370.62 (Theta 0x5DEC978D)
    {0x053DACF4u, 0x3DFF627Au, 0x43B9551Fu}, // 370.67, not 370.66 (Theta 0x6FE097DC)
    {0x053DACF4u, 0x3E09F13Du, 0x43B95667u}, // 370.68, not 370.67 (Theta 0x590D3416)
    {0x053DACF4u, 0x3E14313Du, 0x43B957AFu}, // 370.69, not 370.68 (Theta 0x429694CF)
    {0x053DACF4u, 0x3E3D213Du, 0x43B95CCDu}, // 370.73, not 370.72 (Theta 0x450DA978)
    {0x053DACF4u, 0x3E47613Du, 0x43B95E15u}, // 370.74, not 370.73 (Theta 0x4894F061)
    {0x053DACF4u, 0x3E51A13Du, 0x43B95F5Du}, // 370.75, not 370.74 (Theta 0x51F23F19)
    {0x053DACF4u, 0x3E7A913Du, 0x43B9647Bu}, // 370.79, not 370.78 (Theta 0x58A7FDD1)
    {0x05990997u, 0x3B3CC9FBu, 0x43B83B86u}, // 368.47, not 368.46 (Theta 0xCFB855DD)
    {0x06622E7Du, 0x3C1FF759u, 0x43B5E1ECu}, // 363.77, not 363.76 (Theta 0x48CD5BBB)
    {0x07231A58u, 0x39DD7F6Au, 0x43B393D8u}, // 359.16, not 359.15 (Theta 0xD8AEFAC2)
    {0x083CAC4Au, 0x3B63FA09u, 0x43B040A4u}, // 352.51, not 352.50 (Theta 0xEA98BBA1)
    {0x0B5D1C70u, 0x3B8C7090u, 0x43A6E0A4u}, // 333.76, not 333.75 (Theta 0x4867C523)
    {0x0B5D1C70u, 0x3C6A3848u, 0x43A6E1ECu}, // 333.77, not 333.76 (Theta 0x77920BEB)
    {0x0B5D1C70u, 0x3CC71C24u, 0x43A6E334u}, // 333.78, not 333.77 (Theta 0x5C92D8F2)
    {0x0B5D1C70u, 0x3D83A709u, 0x43A6E852u}, // 333.82, not 333.81 (Theta 0x6506A3C9)
    {0x0B5D1C70u, 0x3D982709u, 0x43A6E99Au}, // 333.83, not 333.82 (Theta 0x43E648AB)
    {0x0B5D1C70u, 0x3DACA709u, 0x43A6EAE2u}, // 333.84, not 333.83 (Theta 0x4D1A3C88)
    {0x0C700F19u, 0x3B0023ACu, 0x43A3B000u}, // 327.38, not 327.37 (Theta 0xF43D0DEB)
    {0x0C700F19u, 0x3C4408EBu, 0x43A3B148u}, // 327.39, not 327.38 (Theta 0x55D27397)
    {0x0D0A31C6u, 0x3B8C7090u, 0x43A1E0A4u}, // 323.76, not 323.75 (Theta 0x4867C523)
    {0x0D0A31C6u, 0x3C6A3848u, 0x43A1E1ECu}, // 323.77, not 323.76 (Theta 0x77920BEB)
    {0x0D0A31C6u, 0x3CC71C24u, 0x43A1E334u}, // 323.78, not 323.77 (Theta 0x5C92D8F2)
    {0x0D0A31C6u, 0x3D83A709u, 0x43A1E852u}, // 323.82, not 323.81 (Theta 0x6506A3C9)
    {0x0D0A31C6u, 0x3D982709u, 0x43A1E99Au}, // 323.83, not 323.82 (Theta 0x43E648AB)
    {0x0D0A31C6u, 0x3DACA709u, 0x43A1EAE2u}, // 323.84, not 323.83 (Theta 0x4D1A3C88)
    {0x0E30AF65u, 0x3D0300A8u, 0x439E58F6u}, // 316.70, not 316.69 (Theta 0x471DE0F2)
    {0x0E30AF65u, 0x3D2C00A8u, 0x439E5A3Eu}, // 316.71, not 316.70 (Theta 0x485B7483)
    {0x0E30AF65u, 0x3D5500A8u, 0x439E5B86u}, // 316.72, not 316.71 (Theta 0x6A8764DC)
    {0x0E30AF65u, 0x3DBC6054u, 0x439E60A4u}, // 316.76, not 316.75 (Theta 0x4793CF20)
    {0x0E30AF65u, 0x3DD0E054u, 0x439E61ECu}, // 316.77, not 316.76 (Theta 0x75AEC9D2)
    {0x0E30AF65u, 0x3DE56054u, 0x439E6334u}, // 316.78, not 316.77 (Theta 0x78ADBE18)
    {0x0E30AF65u, 0x3E1BA02Au, 0x439E6852u}, // 316.82, not 316.81 (Theta 0x4E1C07F7)
    {0x0E30AF65u, 0x3E25E02Au, 0x439E699Au}, // 316.83, not 316.82 (Theta 0x4ACC8075)
    {0x0E30AF65u, 0x3E30202Au, 0x439E6AE2u}, // 316.84, not 316.83 (Theta 0x4A160308)
    {0x0E30AF65u, 0x3E59102Au, 0x439E7000u}, // 316.88, not 316.87 (Theta 0x4EBC6BAA)
    {0x0E30AF65u, 0x3E63502Au, 0x439E7148u}, // 316.89, not 316.88 (Theta 0x428FAC3D)
    {0x0E30AF65u, 0x3E6D902Au, 0x439E7290u}, // 316.90, not 316.89 (Theta 0x5463BC5E)
    {0x0E30AF65u, 0x3E77D02Au, 0x439E73D8u}, // 316.91, not 316.90 (Theta 0x4AC3A5DA)
    {0x0E30AF65u, 0x3E906015u, 0x439E78F6u}, // 316.95, not 316.94 (Theta 0x4F0DC433)
    {0x0E30AF65u, 0x3E958015u, 0x439E7A3Eu}, // 316.96, not 316.95 (Theta 0x428A72DF)
    {0x0E30AF65u, 0x3E9AA015u, 0x439E7B86u}, // 316.97, not 316.96 (Theta 0x4494E3DC)
    {0x0E30AF65u, 0x3EAF1815u, 0x439E80A4u}, // 317.01, not 317.00 (Theta 0x42E0E187)
    {0x0E30AF65u, 0x3EB43815u, 0x439E81ECu}, // 317.02, not 317.01 (Theta 0x460E6308)
    {0x0E30AF65u, 0x3EB95815u, 0x439E8334u}, // 317.03, not 317.02 (Theta 0x4E5549A4)
    {0x0E30AF65u, 0x3ECDD015u, 0x439E8852u}, // 317.07, not 317.06 (Theta 0x46DC448C)
    {0x0E30AF65u, 0x3ED2F015u, 0x439E899Au}, // 317.08, not 317.07 (Theta 0x5478047E)
    {0x0E30AF65u, 0x3ED81015u, 0x439E8AE2u}, // 317.09, not 317.08 (Theta 0x42824C3D)
    {0x0E30AF65u, 0x3EF1A815u, 0x439E9148u}, // 317.14, not 317.13 (Theta 0x53FEE27F)
    {0x0E30AF65u, 0x3EF6C815u, 0x439E9290u}, // 317.15, not 317.14 (Theta 0xF0B847E0)
    {0x0E30AF65u, 0x3EFBE815u, 0x439E93D8u}, // 317.16, not 317.15 (Theta 0x4CBB5B5A)
    {0x12516087u, 0x3ADA8E2Cu, 0x4391EC29u}, // 291.85, not 291.84 (Theta 0x6D939B2E)
    {0x130F7C2Du, 0x3A8C1A99u, 0x438FBB86u}, // 287.47, not 287.46 (Theta 0x4A26AB03)
    {0x14A57235u, 0x39E874E2u, 0x438AE852u}, // 277.82, not 277.81 (Theta 0x4E51DDE0)
    {0x16C50E7Bu, 0x3A82E2B0u, 0x438481ECu}, // 265.02, not 265.01 (Theta 0x44BF6751)
    {0x16C50E7Bu, 0x3C345C56u, 0x43848334u}, // 265.03, not 265.02 (Theta 0x4F0B1996)
    {0x17428428u, 0x3BA1BCA3u, 0x43830852u}, // 262.07, not 262.06 (Theta 0x60288C97)
    {0x1816500Fu, 0x3BC2ABA3u, 0x4380951Fu}, // 257.17, not 257.16 (Theta 0xD941E6DD)
    {0x18E9096Eu, 0x3CFA2927u, 0x437C4667u}, // 252.28, not 252.27 (Theta 0x535D9A1F)
    {0x19E6C93Bu, 0x3C9B7F36u, 0x437648F6u}, // 246.29, not 246.28 (Theta 0x5581C7DC)
    {0x19E6C93Bu, 0x3CED7F36u, 0x43764B86u}, // 246.30, not 246.29 (Theta 0x7245F757)
    {0x19E6C93Bu, 0x3D489F9Bu, 0x437650A4u}, // 246.32, not 246.31 (Theta 0x42C52D8A)
    {0x19E6C93Bu, 0x3D719F9Bu, 0x43765334u}, // 246.33, not 246.32 (Theta 0x42A127D8)
    {0x1AF0D505u, 0x3B97AA3Eu, 0x437010A4u}, // 240.07, not 240.06 (Theta 0x68A07225)
    {0x1AF0D505u, 0x3C6FD51Fu, 0x43701334u}, // 240.08, not 240.07 (Theta 0x42BD6738)
    {0x1B36E83Au, 0x38CF82F6u, 0x436E3EB9u}, // 238.25, not 238.24 (Theta 0x4ED17EAD)
    {0x1B9C6242u, 0x3713127Cu, 0x436BEA3Eu}, // 235.92, not 235.91 (Theta 0xC47778A2)
    {0x1C342589u, 0x3B9896EFu, 0x43684B86u}, // 232.30, not 232.29 (Theta 0xE882CB81)
    {0x1DFCDDFBu, 0x3C06A814u, 0x435DCB86u}, // 221.80, not 221.79 (Theta 0x763ABE77)
    {0x1DFCDDFBu, 0x3CE7140Au, 0x435DD0A4u}, // 221.82, not 221.81 (Theta 0x444C217C)
    {0x1DFCDDFBu, 0x3D6E6A05u, 0x435DD852u}, // 221.85, not 221.84 (Theta 0x571A75D8)
    {0x1E9C5A22u, 0x3A73A67Bu, 0x4359DAE2u}, // 217.86, not 217.85 (Theta 0x42B1A11B)
    {0x1F8E37CEu, 0x381CB446u, 0x43543EB9u}, // 212.25, not 212.24 (Theta 0x78030B04)
    {0x1FABA370u, 0x3C8844AEu, 0x435371ECu}, // 211.45, not 211.44 (Theta 0x53CA6328)
    {0x1FABA370u, 0x3D3F0257u, 0x4353799Au}, // 211.48, not 211.47 (Theta 0x42A33CBD)
    {0x20A2E5A8u, 0x396BB241u, 0x434DA290u}, // 205.64, not 205.63 (Theta 0xFEEF3423)
    {0x218C9660u, 0x3A96CBE3u, 0x43484148u}, // 200.26, not 200.25 (Theta 0x7DDCC6BF)
    {0x2267266Eu, 0x3A73A0A1u, 0x434315C3u}, // 195.09, not 195.08 (Theta 0xE8BEA80C)
    {0x22B79202u, 0x39A72BABu, 0x43411334u}, // 193.08, not 193.07 (Theta 0xF38F41C1)
    {0x237E8BE7u, 0x3986AC59u, 0x433CA51Fu}, // 188.65, not 188.64 (Theta 0xE47C5F79)
    {0x258B30AFu, 0x393B1E21u, 0x4330370Bu}, // 176.22, not 176.21 (Theta 0xCD3647D6)
    {0x26CC70A5u, 0x39B72A18u, 0x43288667u}, // 168.53, not 168.52 (Theta 0x566F49BE)
    {0x27B6AEF1u, 0x3B1583D3u, 0x4322FEB9u}, // 163.00, not 162.99 (Theta 0xFAA4C141)
    {0x315477A2u, 0x3B801C07u, 0x42D24A3Eu}, // 105.15, not 105.14 (Theta 0x466D9E47)
};

constexpr bool sorted() {
    for (std::size_t i = 1; i < std::size(k_kept); ++i) {
        const kept& a = k_kept[i - 1];
        const kept& b = k_kept[i];
        if (a.beamw > b.beamw || (a.beamw == b.beamw && a.aiming_term >= b.aiming_term))
            return false;
    }
    return true;
}
static_assert(sorted());

} // namespace

std::optional<float> kept_estimate(float beamw, float aiming_term) {
    const auto b = std::bit_cast<std::uint32_t>(beamw);
    if (b > k_kept[std::size(k_kept) - 1].beamw)
        return std::nullopt; // every ordinary beamwidth
    const auto t = std::bit_cast<std::uint32_t>(aiming_term);
    const kept* it = std::lower_bound(
        std::begin(k_kept), std::end(k_kept), kept{b, t, 0}, [](const kept& x, const kept& y) {
            return x.beamw != y.beamw ? x.beamw < y.beamw : x.aiming_term < y.aiming_term;
        });
    if (it == std::end(k_kept) || it->beamw != b || it->aiming_term != t)
        return std::nullopt;
    return std::bit_cast<float>(it->estimate);
}

} // namespace omnidir
