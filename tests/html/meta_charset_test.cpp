// The charset an HTML body declares in its first bytes, as a browser's
// prescan finds it (src/html/meta_charset.h).
#include "html/meta_charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using msgfilter::html::DeclaredCodePage;
using msgfilter::html::kPrescanBytes;

uint32_t Declared(const std::string &html) {
  return DeclaredCodePage(reinterpret_cast<const uint8_t *>(html.data()), html.size());
}

TEST(MetaCharset, DeclarationsAsABrowserReadsThem) {
  const struct {
    const char *html;
    uint32_t page;
  } cases[] = {
      {"<meta charset=\"utf-8\">", 65001},
      {"<META CHARSET=UTF-8>", 65001},
      {"<meta charset='windows-1251'/>", 1251},
      {"<meta\tcharset = \" utf-8 \" >", 65001},
      {"<meta/charset=gbk>", 936},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-2\">", 28592},
      {"<meta content=\"text/html;charset=&quot;\" http-equiv=content-type>", 0},
      {"<meta content='text/html; charset=\"big5\"' http-equiv='CONTENT-TYPE'>", 950},
      {"<meta content=\"text/html; charset = shift_jis\" http-equiv=content-type>", 932},
      // content counts only beside http-equiv content-type.
      {"<meta content=\"text/html; charset=utf-8\">", 0},
      {"<meta http-equiv=refresh content=\"text/html; charset=utf-8\">", 0},
      // charset wins over content, whichever comes first; the first of each
      // attribute counts.
      {"<meta http-equiv=content-type content=\"x; charset=gbk\" charset=utf-8>", 65001},
      {"<meta charset=utf-8 charset=gbk>", 65001},
      // UTF-16 means UTF-8 in bytes that declare it.
      {"<meta charset=utf-16le>", 65001},
      // An unknown label is no declaration: the next one counts.
      {"<meta charset=x-unknown><meta charset=koi8-u><meta charset=windows-1250>", 1250},
      // Not in a comment, an attribute value or another tag.
      {"<!-- <meta charset=gbk> --><meta charset=utf-8>", 65001},
      {"<!--><meta charset=gbk>", 936},
      {"<p title=\"<meta charset=gbk>\"><meta charset=utf-8>", 65001},
      {"<metadata charset=gbk><meta charset=utf-8>", 65001},
      {"</meta charset=gbk><meta charset=utf-8>", 65001},
      {"<?xml encoding=\"gbk\"?><!DOCTYPE html><meta charset=utf-8>", 65001},
      {"<html><head><title>x</title><meta charset=euc-kr>", 949},
      // Cut by the end of the bytes: nothing.
      {"<meta charset=\"utf-8", 0},
      {"<meta charset=utf-8", 0},
      {"<!-- <meta charset=utf-8>", 0},
      {"<p title='x><meta charset=utf-8>", 0},
      {"<meta>", 0},
      {"", 0},
      {"charset=utf-8", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(Declared(c.html), c.page) << c.html;
}

TEST(MetaCharset, OnlyThePrescanPrefixIsRead) {
  const std::string meta = "<meta charset=utf-8>";
  const std::string fits(kPrescanBytes - meta.size(), ' ');
  EXPECT_EQ(Declared(fits + meta), 65001u);
  EXPECT_EQ(Declared(fits + " " + meta), 0u);
  // The size bounds the read: no terminator is needed.
  EXPECT_EQ(DeclaredCodePage(reinterpret_cast<const uint8_t *>(meta.data()), meta.size() - 1), 0u);
  EXPECT_EQ(DeclaredCodePage(nullptr, 0), 0u);
}

}  // namespace
