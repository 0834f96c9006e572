// The French/English pair in which every question, heading and message exists.
#pragma once

struct bilingual {
  const char* fr;
  const char* en;
};

// lang 1 is French; any other value selects English.
inline const char* pick(const bilingual& t, int lang) { return lang == 1 ? t.fr : t.en; }
