// Writes an ASCII floor-plan DXF as a drafting program saves one: a header, layer and block
// tables, a door block, then the walls as LINEs and door swings and columns as ARCs and CIRCLEs,
// on their layers (R12 style, with handles). Deterministic for given counts.
// Usage: gen_floorplan_dxf <out.dxf> <lines> <curves>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Writer
{
public:
    explicit Writer(std::FILE* file)
        : m_file(file)
    {
    }
    void Pair(int code, const char* value) { std::fprintf(m_file, "%3d\r\n%s\r\n", code, value); }
    void Pair(int code, double value) { std::fprintf(m_file, "%3d\r\n%.10g\r\n", code, value); }
    void Handle()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%X", m_handle++);
        Pair(5, text);
    }

private:
    std::FILE* m_file;
    unsigned m_handle = 0x100;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <out.dxf> <lines> <curves>\n", argv[0]);
        return 2;
    }
    const long lines = std::atol(argv[2]);
    const long curves = std::atol(argv[3]);
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    Writer w(file);
    w.Pair(999, "floor plan written by gen_floorplan_dxf");
    w.Pair(0, "SECTION");
    w.Pair(2, "HEADER");
    w.Pair(9, "$ACADVER");
    w.Pair(1, "AC1015");
    w.Pair(9, "$INSUNITS");
    w.Pair(70, "4");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "TABLES");
    w.Pair(0, "TABLE");
    w.Pair(2, "LAYER");
    w.Pair(70, "3");
    for (const char* layer : { "WALLS", "DOORS", "COLUMNS" }) {
        w.Pair(0, "LAYER");
        w.Pair(2, layer);
        w.Pair(70, "0");
        w.Pair(62, "7");
        w.Pair(6, "CONTINUOUS");
    }
    w.Pair(0, "ENDTAB");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "BLOCKS");
    w.Pair(0, "BLOCK");
    w.Pair(8, "0");
    w.Pair(2, "DOOR90");
    w.Pair(70, "0");
    w.Pair(10, 0.0);
    w.Pair(20, 0.0);
    w.Pair(30, 0.0);
    w.Pair(0, "LINE");
    w.Pair(8, "DOORS");
    w.Pair(10, 0.0);
    w.Pair(20, 0.0);
    w.Pair(30, 0.0);
    w.Pair(11, 0.0);
    w.Pair(21, 900.0);
    w.Pair(31, 0.0);
    w.Pair(0, "ENDBLK");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "ENTITIES");
    // Walls on a grid of rooms 4.2 m by 3.6 m; every wall is one LINE.
    const long roomsPerRow = 40;
    for (long i = 0; i < lines; ++i) {
        const long room = i / 4;
        const double x = (room % roomsPerRow) * 4200.0 + (i % 7) * 0.125;
        const double y = (room / roomsPerRow) * 3600.0 + (i % 5) * 0.25;
        static const double dx[4] = { 4200.0, 0.0, -4200.0, 0.0 };
        static const double dy[4] = { 0.0, 3600.0, 0.0, -3600.0 };
        static const double ox[4] = { 0.0, 4200.0, 4200.0, 0.0 };
        static const double oy[4] = { 0.0, 0.0, 3600.0, 3600.0 };
        const int side = static_cast<int>(i % 4);
        w.Pair(0, "LINE");
        w.Handle();
        w.Pair(8, "WALLS");
        w.Pair(10, x + ox[side]);
        w.Pair(20, y + oy[side]);
        w.Pair(30, 0.0);
        w.Pair(11, x + ox[side] + dx[side]);
        w.Pair(21, y + oy[side] + dy[side]);
        w.Pair(31, 0.0);
    }
    // Door swings (ARC) and round columns (CIRCLE), half and half.
    for (long i = 0; i < curves; ++i) {
        const double cx = (i % roomsPerRow) * 4200.0 + 300.0 + (i % 11) * 0.5;
        const double cy = (i / roomsPerRow) * 3600.0 + 300.0 + (i % 13) * 0.5;
        const bool arc = i % 2 == 0;
        w.Pair(0, arc ? "ARC" : "CIRCLE");
        w.Handle();
        w.Pair(8, arc ? "DOORS" : "COLUMNS");
        w.Pair(10, cx);
        w.Pair(20, cy);
        w.Pair(30, 0.0);
        w.Pair(40, arc ? 900.0 : 150.0);
        if (arc) {
            w.Pair(50, (i % 4) * 90.0);
            w.Pair(51, (i % 4) * 90.0 + 90.0);
        }
    }
    w.Pair(0, "ENDSEC");
    w.Pair(0, "EOF");
    if (std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
