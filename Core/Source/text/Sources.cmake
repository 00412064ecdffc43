# Text: fonts (FreeType) and labels rendered into images.
set(KES_LAYER_SOURCES
  Font.cpp
  FontManager.cpp
  Label.cpp
)
