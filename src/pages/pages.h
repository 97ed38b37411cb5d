// The fixed text pages. Each writes its text, its prompt, waits for one key and returns it.
#ifndef WAVOR_PAGES_H
#define WAVOR_PAGES_H

#include <stdint.h>

uint16_t show_title_page(void);
uint16_t show_disclaimer_page(void);
uint16_t show_about_page(void);
// 27 when Esc was pressed at one of its four prompts, else the key read at the fourth.
uint16_t show_research_pages(void);
// 0 when all four screens were written (the last has no prompt), 27 when left with Esc.
uint16_t show_usage_help(void);

#endif
