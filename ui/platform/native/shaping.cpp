/*
 * Turns a decoded paragraph into lines of placed glyphs in two stages. analyseParagraph makes one
 * item per character and fills in its level, script and face. Shaper::shape takes a range of those
 * items, cuts it into runs, orders the runs for display and moves a pen across the glyphs HarfBuzz
 * returns. Levels and scripts depend on the whole paragraph, but visual order depends on where a
 * line ends, so reordering is left to the second stage. Items and glyphs hold plain face pointers,
 * so the faces must outlive them.
 */
#include "ui/platform/native/shaping.h"

#include <fribidi.h>

#include <algorithm>
#include <string>

#include "ui/platform/native/glyph_cache.h"

namespace tallowin::ui::native {

namespace {

bool isControl(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

// Characters shaped as nothing at all: controls and the default ignorables.
bool isInvisible(char32_t c) {
  return isControl(c) || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xE0100 && c <= 0xE01EF);
}

bool isNeutralScript(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Scripts whose text mixes with the UI face's own: a missing ideograph falls back alone, and
// the rest of the run keeps the UI face.
bool isCjkScript(hb_script_t script) {
  return script == HB_SCRIPT_HAN || script == HB_SCRIPT_HIRAGANA || script == HB_SCRIPT_KATAKANA ||
         script == HB_SCRIPT_HANGUL || script == HB_SCRIPT_BOPOMOFO;
}

// Expects the items to match `chars` one to one, with their levels already 0: both early returns
// rely on that starting value.
void resolveLevels(std::span<const CodePoint> chars, std::vector<ShapingItem>& items) {
  std::vector<FriBidiChar> text(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    text[i] = chars[i].value;
  }
  std::vector<FriBidiCharType> types(chars.size());
  fribidi_get_bidi_types(text.data(), static_cast<FriBidiStrIndex>(text.size()), types.data());
  // Marks and explicit direction controls count too, so a combining accent in Latin text is enough
  // to run the full algorithm.
  const bool anyRightToLeft = std::any_of(types.begin(), types.end(), [](FriBidiCharType type) {
    return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT_OR_ISOLATE_OR_BN_OR_NSM(type);
  });
  if (!anyRightToLeft) {
    return;  // every level stays 0
  }
  std::vector<FriBidiBracketType> brackets(chars.size());
  fribidi_get_bracket_types(text.data(), static_cast<FriBidiStrIndex>(text.size()), types.data(),
                            brackets.data());
  std::vector<FriBidiLevel> levels(chars.size());
  // The base direction is fixed, so a paragraph that opens with Hebrew still has base level 0.
  FriBidiParType direction = FRIBIDI_PAR_LTR;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
                                          static_cast<FriBidiStrIndex>(text.size()), &direction,
                                          levels.data()) == 0) {
    return;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].level = static_cast<std::uint8_t>(levels[i]);
  }
}

// Works in two passes. Going forward, a neutral character copies the script before it; going
// backward, those still neutral at the start copy the one after. In "(abc)" the closing bracket
// becomes Latin in the first pass and the opening one in the second. Text with neutral characters
// only, such as "123", ends as Common.
void resolveScripts(std::vector<ShapingItem>& items, std::span<const CodePoint> chars) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  hb_script_t previous = HB_SCRIPT_COMMON;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const hb_script_t own = hb_unicode_script(unicode, chars[i].value);
    items[i].script = isNeutralScript(own) ? previous : own;
    previous = items[i].script;
  }
  // Neutral characters at the start take the script that follows them.
  hb_script_t next = HB_SCRIPT_COMMON;
  for (std::size_t i = items.size(); i-- > 0;) {
    if (isNeutralScript(items[i].script)) {
      items[i].script = next;
    } else {
      next = items[i].script;
    }
  }
}

void resolveFaces(std::vector<ShapingItem>& items, std::span<const CodePoint> chars,
                  FontCollection& fonts) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const char32_t c = chars[i].value;
    FontFace* previous = i > 0 ? items[i - 1].face : nullptr;
    // A mark that the previous face lacks falls through to faceFor and may get a face other than
    // its base's.
    if (previous && (isInvisible(c) || (isMark(c) && previous->hasGlyph(c)))) {
      items[i].face = previous;  // marks and joiners stay with their base
    } else if (isInvisible(c)) {
      items[i].face = &fonts.uiFace();
    } else {
      items[i].face = &fonts.faceFor(c);
    }
  }
  // A run of one script (a word in Greek, Thai, Arabic ...) that the UI face lacks part of goes
  // whole to a fallback face that has all of it.
  for (std::size_t begin = 0; begin < items.size();) {
    std::size_t end = begin;
    bool fellBack = false;
    std::u32string strong;
    while (end < items.size() && items[end].script == items[begin].script) {
      fellBack = fellBack || items[end].face != &fonts.uiFace();
      const char32_t c = chars[end].value;
      // Only whether `strong` is empty matters later: a run of just digits, punctuation or symbols
      // keeps the faces chosen character by character.
      if (!isInvisible(c) && !isNeutralScript(hb_unicode_script(unicode, c))) {
        strong.push_back(c);
      }
      ++end;
    }
    // If the UI face lacks one letter of a Greek word, the whole run, spaces and punctuation
    // included, is offered to a single fallback face. When no face covers it all, the choices made
    // per character stay.
    if (fellBack && !strong.empty() && !isCjkScript(items[begin].script)) {
      std::u32string all;
      for (std::size_t i = begin; i < end; ++i) {
        if (!isInvisible(chars[i].value)) {
          all.push_back(chars[i].value);
        }
      }
      if (FontFace* face = fonts.fallbackCovering(all)) {
        for (std::size_t i = begin; i < end; ++i) {
          items[i].face = face;
        }
      }
    }
    begin = end;
  }
}

}  // namespace

std::vector<ShapingItem> analyseParagraph(std::span<const CodePoint> chars, FontCollection& fonts) {
  std::vector<ShapingItem> items(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i].value;
    // A tab is shaped as a space. Other controls become U+200B, a default ignorable, which shape
    // has HarfBuzz remove. Replacing them instead of dropping them keeps item i matched to
    // character i.
    items[i].value = c == '\t' ? U' ' : isControl(c) ? U'\u200B' : c;
    items[i].byte = chars[i].begin;
    items[i].level = 0;
    items[i].script = HB_SCRIPT_COMMON;
    items[i].face = nullptr;
  }
  resolveLevels(chars, items);
  // Scripts must be settled before faces, because resolveFaces groups the items by script.
  resolveScripts(items, chars);
  resolveFaces(items, chars, fonts);
  return items;
}

Shaper::Shaper() : buffer_(hb_buffer_create()) {}

Shaper::~Shaper() {
  hb_buffer_destroy(buffer_);
}

ShapedLine Shaper::shape(std::span<const ShapingItem> items, std::size_t begin, std::size_t end,
                         float size, FontWeight weight) {
  ShapedLine line;
  if (end <= begin) {
    return line;
  }
  // The whole paragraph is copied, not just the line, so that HarfBuzz sees the characters around
  // each run, which Arabic joining depends on, and so that cluster values index `items` directly.
  text_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    text_[i] = items[i].value;
  }
  struct Run {
    std::size_t begin;
    std::size_t end;
    std::uint8_t level;
  };
  std::vector<Run> runs;
  for (std::size_t i = begin; i < end;) {
    std::size_t j = i + 1;
    while (j < end && items[j].level == items[i].level && items[j].face == items[i].face &&
           items[j].script == items[i].script) {
      ++j;
    }
    runs.push_back({i, j, items[i].level});
    i = j;
  }
  // Visual order: from the highest level down to the lowest odd one, each sequence of runs at
  // that level or above is reversed.
  std::uint8_t highest = 0;
  // Stays 255 when no run is right to left, which keeps the reversing loop below from running at
  // all.
  std::uint8_t lowestOdd = 255;
  for (const Run& run : runs) {
    highest = std::max(highest, run.level);
    if (run.level % 2 == 1) {
      lowestOdd = std::min(lowestOdd, run.level);
    }
  }
  // Runs A B C D at levels 0 1 2 1: level 2 reverses C alone, then level 1 reverses B C D, giving
  // A D C B. Only whole runs move here; HarfBuzz already returns the glyphs of a right-to-left run
  // in visual order.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) {
        ++j;
      }
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }

  const float extra = emboldening(size, weight);
  // For a size that draws nothing the scale is 0: glyphs and their clusters are still listed, but
  // with no advance, and the line's width is 0.
  const bool drawn = sizeKey(size) > 0;
  float pen = 0;
  for (const Run& run : runs) {
    // Needs a face on each item, which analyseParagraph provides.
    FontFace& face = *items[run.begin].face;
    const bool rightToLeft = run.level % 2 == 1;
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf32(buffer_, text_.data(), static_cast<int>(text_.size()),
                        static_cast<unsigned int>(run.begin),
                        static_cast<int>(run.end - run.begin));
    hb_buffer_set_direction(buffer_, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, items[run.begin].script);
    hb_buffer_set_language(buffer_, hb_language_get_default());
    hb_buffer_set_flags(buffer_, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    // Japanese and Chinese keep their full-width grid: their runs are not kerned.
    static const hb_feature_t kNoKerning = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u};
    // Punctuation took the script around it, so it joins the unkerned run, while a Latin word
    // inside Japanese text is a run of its own and is kerned.
    const bool grid = isCjkScript(items[run.begin].script);
    hb_shape(face.shapingFont(), buffer_, grid ? &kNoKerning : nullptr, grid ? 1 : 0);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
    const float scale = drawn ? size / face.unitsPerEm() : 0.0f;
    for (unsigned int g = 0; g < count; ++g) {
      // Font units to pixels: 600 units at size 20 with 1000 per em advance the pen by 12, plus
      // `extra`. Glyphs with no advance, as combining marks often are, get no extra, so they do
      // not push the pen away from their base.
      float advance = static_cast<float>(positions[g].x_advance) * scale;
      if (advance > 0) {
        advance += extra;
      }
      // The cluster is the lowest item index merged into the glyph: a ligature of items 3 and 4
      // reports 3, and so carries the byte offset of item 3.
      const std::uint32_t item = infos[g].cluster;
      line.glyphs.push_back({&face, infos[g].codepoint,
                             pen + static_cast<float>(positions[g].x_offset) * scale,
                             static_cast<float>(positions[g].y_offset) * scale, advance, item,
                             items[item].byte, rightToLeft});
      pen += advance;
    }
  }
  line.width = pen;
  return line;
}

}  // namespace tallowin::ui::native
