# Placeholder until the font generator lands: PLOTTER_FONT_SOURCES lists the
# generated glyph tables.
set(PLOTTER_FONT_SOURCES "")
