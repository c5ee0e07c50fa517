#include "core/palette/MVUAthleticsProfile.h"

#include <string>
#include <utility>
#include <vector>

namespace quillon::core::MVUAthletics {

// Invented names for a demonstration roster; any likeness to real people is accidental.
// clang-format off
constexpr std::array<Athlete, 108> athletes{{
    {"0", "Gulliver Hazelbrook", "QB"},
    {"1", "Idris Marrowbutton", "QB"},
    {"1", "Yorick Coppervane", "DB"},
    {"2", "Lucan Amberspindle", "QB"},
    {"3", "Kellan Mossybottom", "DB"},
    {"4", "Piers Cinderwhistle", "WR"},
    {"4", "Ulysses Juniperwick", "DB"},
    {"5", "Oberon Ivorybottom", "WR"},
    {"6", "Quillan Sorrelbrook", "QB"},
    {"7", "Rowan Thistlepocket", "QB"},
    {"8", "Sebastian Mossygate", "QB"},
    {"9", "Bexley Galegate", "PK"},
    {"10", "Gideon Willowbutton", "DB"},
    {"11", "Dashiel Bramblecrumb", "DB"},
    {"12", "Jericho Umberridge", "WR"},
    {"14", "Vance Junipermere", "WR"},
    {"16", "Soren Glimmerbottom", "WR"},
    {"17", "Ignatius Tindergate", "DB"},
    {"18", "Wystan Cindermoor", "WR"},
    {"19", "Yorick Hazelwick", "WR"},
    {"20", "Brannock Riddlevane", "WR"},
    {"21", "Ulric Larchgate", "RB"},
    {"21", "Gulliver Saffronpocket", "DB"},
    {"22", "Kellan Zephyrthorn", "P"},
    {"23", "Halvard Glimmercrumb", "RB"},
    {"24", "Florian Sorrelspindle", "DB"},
    {"25", "Niall Frostridge", "WR"},
    {"26", "Tristram Rookeryridge", "DB"},
    {"27", "Brannock Oakenwick", "RB"},
    {"27", "Kestrel Vellumpocket", "DB"},
    {"29", "Xander Bramblebutton", "DB"},
    {"30", "Ulysses Tindermere", "DB"},
    {"31", "Leopold Rookeryvane", "WR"},
    {"32", "Merrick Quillridge", "RB"},
    {"32", "Vance Galemoor", "DB"},
    {"33", "Xander Galefiddle", "DB"},
    {"34", "Leopold Umberholt", "RB"},
    {"35", "Bexley Copperwhistle", "RB"},
    {"36", "Florian Ambermoor", "RB"},
    {"36", "Elric Bramblethorn", "DB"},
    {"37", "Piers Galebutton", "RB"},
    {"37", "Kestrel Cindergate", "DB"},
    {"38", "Lysander Drizzleridge", "RB"},
    {"39", "Wendell Puddlewhistle", "K/P"},
    {"41", "Barnaby Sorrelbutton", "RB"},
    {"41", "Rafferty Sorrelridge", "LB"},
    {"42", "Corwin Saffronfiddle", "LB"},
    {"43", "Orrin Kettleridge", "RB"},
    {"44", "Piers Cindervane", "TE"},
    {"44", "Mattias Bramblepocket", "EDGE"},
    {"45", "Barnaby Zephyrbottom", "TE"},
    {"46", "Florian Oakenvane", "LS"},
    {"47", "Garrick Juniperbottom", "RB"},
    {"48", "Vesper Hazelpocket", "TE"},
    {"49", "Rowan Fernlyholt", "TE"},
    {"50", "Soren Riddlefiddle", "OL"},
    {"50", "Hollis Amberbottom", "LB"},
    {"51", "Cassius Puddlevane", "OL"},
    {"52", "Valen Oakenwhistle", "LB"},
    {"54", "Zebedee Yarrowbutton", "OL"},
    {"55", "Kestrel Tindercrumb", "OL"},
    {"57", "Nevin Mossyholt", "OL"},
    {"57", "Evander Junipercrumb", "LB"},
    {"58", "Evander Cinderholt", "EDGE"},
    {"59", "Wendell Saffronwhistle", "OL"},
    {"60", "Merrick Bramblemere", "OL"},
    {"61", "Ansel Saffronholt", "OL"},
    {"61", "Roderick Galebrook", "DT"},
    {"63", "Whitaker Quillthorn", "DE"},
    {"66", "Yorick Kettlethorn", "OL"},
    {"67", "Leopold Saffronthorn", "OL"},
    {"67", "Ulysses Ivorygate", "DT"},
    {"68", "Sebastian Brambleholt", "OL"},
    {"68", "Osric Saffronvane", "DT"},
    {"69", "Orrin Puddlewick", "OL"},
    {"72", "Wendell Thistlemere", "DT"},
    {"74", "Piers Willowcrumb", "OL"},
    {"74", "Peregrine Hollowbottom", "DE"},
    {"77", "Kestrel Willowbrook", "OL"},
    {"77", "Ignatius Fernlycrumb", "DE"},
    {"78", "Cassius Kettlefiddle", "OL"},
    {"80", "Huxley Puddlefiddle", "TE"},
    {"80", "Peregrine Barleyfiddle", "DE"},
    {"81", "Wystan Mossyspindle", "WR"},
    {"81", "Thaddeus Willowpocket", "DE"},
    {"83", "Ansel Nettlevane", "DE"},
    {"84", "Huxley Rookeryfiddle", "WR"},
    {"85", "Osric Rookeryspindle", "DE"},
    {"86", "Dorian Vellumvane", "TE"},
    {"87", "Piers Rookerythorn", "DE"},
    {"88", "Dex Barleywick", "DE"},
    {"89", "Rafferty Copperfiddle", "DE"},
    {"90", "Merrick Marrowmere", "TE"},
    {"90", "Gulliver Willowfiddle", "DT"},
    {"91", "Wystan Amberwhistle", "EDGE"},
    {"92", "Zander Quillvane", "TE"},
    {"92", "Rafferty Coppercrumb", "DE"},
    {"93", "Cassius Hollowwhistle", "TE"},
    {"93", "Wendell Fernlymere", "EDGE"},
    {"94", "Tobias Vellumbottom", "DT"},
    {"95", "Lysander Nettleholt", "TE"},
    {"95", "Nevin Fernlypocket", "EDGE"},
    {"96", "Zander Ivoryridge", "EDGE"},
    {"97", "Whitaker Puddlebottom", "TE"},
    {"98", "Magnus Vellumfiddle", "TE"},
    {"98", "Thaddeus Umbercrumb", "DE"},
    {"99", "Oberon Umberwhistle", "TE"},
    {"99", "Emrys Marrowvane", "DT"},
}};
// clang-format on

LookupTable rosterTable() {
    std::vector<LookupTable::Row> rows;
    rows.reserve(athletes.size());
    for (const auto& athlete : athletes)
        rows.push_back({
            {"jersey", std::string(athlete.jersey)},
            {"name", std::string(athlete.name)},
            {"position", std::string(athlete.position)},
        });
    LookupTable::Init init;
    init.id = std::string(lookupTableID);
    init.name = "MVU Football 2026";
    init.codeColumn = "jersey";
    init.valueColumn = "name";
    init.detailColumns = {"position"};
    init.rows = std::move(rows);
    return LookupTable(std::move(init));
}

} // namespace quillon::core::MVUAthletics
