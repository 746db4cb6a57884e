#pragma once

#include <string>

#include "app/watch/json.h"

namespace tallowin::crash {

// A short document and a long one (hundreds of records), both naming their writer, so a file
// that mixes them, or mixes two writers, is told apart from every complete one.
inline app::Json smallDocument(const std::string& writer) {
  return app::Json{{"interval", 5},
                   {"sound", true},
                   {"targets", app::Json::array({app::Json{{"path", "C:\\" + writer + ".txt"},
                                                           {"enabled", true},
                                                           {"modified", nullptr},
                                                           {"size", nullptr}}})}};
}

inline app::Json largeDocument(const std::string& writer) {
  app::Json targets = app::Json::array();
  for (int i = 0; i < 400; ++i) {
    targets.push_back(
        app::Json{{"path", "\\\\fs01\\共有\\" + writer + "\\報告-" + std::to_string(i) + ".xlsx"},
                  {"enabled", i % 3 != 0},
                  {"modified", "2026-12-01T09:30:15.123"},
                  {"size", 4096 + i}});
  }
  return app::Json{{"interval", 60}, {"sound", false}, {"targets", std::move(targets)}};
}

}  // namespace tallowin::crash
