// Every text the program shows, as the Shift-JIS bytes it writes, with the
// readable UTF-8 text beside it, and its English text, which the English
// front ends (varnex-tool) use for it. A test converts the bytes
// back and compares. Near-identical texts are distinct on purpose: each
// failure site keeps its own.
#pragma once

namespace varnex {

struct Message {
    const char* sjis;      // bytes written to the console
    const char* readable;  // the same text in UTF-8, for tests and readers
    // What it says, in English (ASCII), with its %s where the text has one;
    // where one Japanese text covers the failure of a single site, the
    // English text says what that site meets.
    const char* english;
};

namespace msg {

// front: first line of the usage text
inline constexpr Message banner{
    "varnex - Velmoor .xGK \203t\203@\203C\203\213\203R\203\223\203o\201[\203^ Version 3.0",
    "varnex - Velmoor .xGK ファイルコンバータ Version 3.0",
    "varnex - Velmoor .xGK file converter Version 3.0"};
// front: usage, archive-pair form
inline constexpr Message usage_pair{
    "usage: varnex ctrl-file(.xGK) conv-file(.xGK) [output-path]",
    "usage: varnex ctrl-file(.xGK) conv-file(.xGK) [output-path]",
    "usage: varnex ctrl-file(.xGK) conv-file(.xGK) [output-path]"};
// front: usage, data-file form
inline constexpr Message usage_data{
    "       varnex conv-file(.DAT) [output-path]",
    "       varnex conv-file(.DAT) [output-path]",
    "       varnex conv-file(.DAT) [output-path]"};
// front: after the usage, when it is asked for (--help): where the
// messages are explained and what the companion program does
inline constexpr Message help_more{
    "Every message and what to do about it: man varnex (varnex.txt on Windows).\n"
    "varnex-tool lists and tests the same containers, and packs them back: varnex-tool --help",
    "Every message and what to do about it: man varnex (varnex.txt on Windows).\n"
    "varnex-tool lists and tests the same containers, and packs them back: varnex-tool --help",
    "Every message and what to do about it: man varnex (varnex.txt on Windows).\n"
    "varnex-tool lists and tests the same containers, and packs them back: varnex-tool --help"};
// front: first argument is neither .xGK nor .DAT
inline constexpr Message control_file_unknown{
    "\203R\203\223\203g\203\215\201[\203\213\203t\203@\203C\203\213\202\252\223\301\222\350\217o\227\210\202\334\202\271\202\361",
    "コントロールファイルが特定出来ません",
    "the control file cannot be told: the first word is neither .xGK nor .DAT"};
// front: output directory names no drive A to Z
inline constexpr Message bad_drive{
    "\203h\203\211\203C\203u\226\274\202\252\225s\220\263\202\305\202\267",
    "ドライブ名が不正です",
    "the drive name is not valid"};
// a path and the system's error text
inline constexpr Message path_errno{
    "%s: %m",
    "%s: %m",
    "%s: %m"};
// a block could not be allocated
inline constexpr Message alloc_failed{
    "\203\201\203\202\203\212\202\314\212\204\202\350\223\226\202\304\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "メモリの割り当てに失敗しました",
    "no memory block of that size: its size is 0 or less, or more than the 64 MiB budget holds"};
// an input file could not be opened
inline constexpr Message open_failed{
    "\203t\203@\203C\203\213\202\314\203I\201[\203v\203\223\202\311\216\270\224s\202\265\202\334\202\265\202\275(%s)",
    "ファイルのオープンに失敗しました(%s)",
    "cannot open %s"};
// region loader: positioning failed
inline constexpr Message region_seek_failed{
    "\203t\203@\203C\203\213\202\311\210\312\222u\225t\202\257\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "ファイルに位置付けに失敗しました",
    "cannot position the container"};
// region loader: a piece came back short
inline constexpr Message region_read_failed{
    "\203t\203@\203C\203\213\202\314\223\307\202\335\215\236\202\335\202\314\216\270\224s\202\265\202\334\202\265\202\275",
    "ファイルの読み込みの失敗しました",
    "the container is shorter than its directory or table"};
// read_block: a piece came back short
inline constexpr Message block_read_failed{
    "\203t\203@\203C\203\213\202\314\223\307\202\335\215\236\202\335\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "ファイルの読み込みに失敗しました",
    "the entry's data runs past the end of the container"};
// entry loaders and sprite-set builder: positioning failed
inline constexpr Message seek_failed{
    "\203t\203@\203C\203\213\202\314\210\312\222u\225t\202\257\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "ファイルの位置付けに失敗しました",
    "cannot position the container"};
// decoders and frame-record scan: read failure
inline constexpr Message data_read_failed{
    "\203f\201[\203^\203t\203@\203C\203\213\202\314\223\307\202\335\215\236\202\335\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "データファイルの読み込みに失敗しました",
    "the data cannot be read"};
// decoders: output would exceed the block
inline constexpr Message expand_capacity{
    "\223W\212J\203o\203b\203t\203@\202\360\212m\225\333\217o\227\210\202\334\202\271\202\361\202\305\202\265\202\275",
    "展開バッファを確保出来ませんでした",
    "the result does not fit the 64 MiB budget"};
// sprite-set builder: position could not be taken
inline constexpr Message tell_failed{
    "\203t\203@\203C\203\213\210\312\222u\202\314\212l\223\276\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "ファイル位置の獲得に失敗しました",
    "cannot take the container's position"};
// writer: free space cannot be measured
inline constexpr Message space_unknown{
    "\217o\227\315\220\346\203f\203B\203X\203N\202\314\216g\227p\217\363\213\265\202\252\202\355\202\251\202\350\202\334\202\271\202\361",
    "出力先ディスクの使用状況がわかりません",
    "the output disk's free space cannot be measured"};
// writer: disk-swap prompt, line 1
inline constexpr Message swap_short{
    "\n\217o\227\315\220\346\203f\203B\203X\203N\202\314\203t\203\212\201[\203X\203y\201[\203X\202\252\221\253\202\350\202\334\202\271\202\361\n",
    "\n出力先ディスクのフリースペースが足りません\n",
    "\nThe output disk has not enough free space\n"};
// writer: disk-swap prompt, line 2
inline constexpr Message swap_change{
    "\214\360\212\267\211\302\224\\\202\310\203f\203B\203X\203N\202\310\202\347\202\316\201A\214\360\212\267\202\265\202\304 Y \203L\201[\202\360\211\237\202\265\202\304\202\255\202\276\202\263\202\242\n",
    "交換可能なディスクならば、交換して Y キーを押してください\n",
    "If the disk can be changed, change it and press the Y key\n"};
// writer: disk-swap prompt, line 3
inline constexpr Message swap_stop{
    "\214\360\212\267\225s\211\302\224\\\202\310\202\347\202\316\201AN \203L\201[\202\360\211\237\202\265\202\304\222\206\222f\202\265\202\304\202\255\202\276\202\263\202\242\n\n",
    "交換不可能ならば、N キーを押して中断してください\n\n",
    "If it cannot, press the N key to stop\n\n"};
// writer: disk-swap prompt, question
inline constexpr Message swap_ask{
    "\203R\203\223\203o\201[\203g\202\360\221\261\202\257\202\334\202\267\202\251? ([y]/n) : ",
    "コンバートを続けますか? ([y]/n) : ",
    "Go on with the conversion? ([y]/n) : "};
// writer: disk-swap prompt, once a key is there
inline constexpr Message swap_key_taken{
    "\n\n",
    "\n\n",
    "\n\n"};
// writer: the user stopped at the prompt
inline constexpr Message conversion_stopped{
    "\203R\203\223\203o\201[\203g\202\360\222\206\222f\202\265\202\334\202\267",
    "コンバートを中断します",
    "conversion stopped"};
// writer: a write call wrote fewer bytes
inline constexpr Message short_write{
    "%s: %s (%ld)",
    "%s: %s (%ld)",
    "%s: short write (%ld bytes)"};
// writer: an output name would leave the output directory
inline constexpr Message unsafe_name{
    "\217o\227\315\203t\203@\203C\203\213\226\274\202\252\225s\220\263\202\305\202\267(%s)",
    "出力ファイル名が不正です(%s)",
    "the output name %s would leave the output directory"};
// drivers: no palette block found
inline constexpr Message no_palette{
    "\203p\203\214\203b\203g\203f\201[\203^\202\314\223\307\202\335\215\236\202\335\202\311\216\270\224s\202\265\202\334\202\265\202\275",
    "パレットデータの読み込みに失敗しました",
    "no palette block found"};
// archive-pair driver: conversion archive has no extension
inline constexpr Message conversion_file_unknown{
    "\203R\203\223\203o\201[\203g\203t\203@\203C\203\213\202\252\223\301\222\350\217o\227\210\202\334\202\271\202\361",
    "コンバートファイルが特定出来ません",
    "the conversion file cannot be told: its name has no extension letter"};
// data-file driver: index table not loaded
inline constexpr Message index_unreadable{
    ".IDX\203t\203@\203C\203\213\202\252\223\307\202\335\215\236\202\337\202\334\202\271\202\361",
    ".IDXファイルが読み込めません",
    "the .IDX file cannot be read"};

// drivers: a record left the heap other than it found it
inline constexpr Message heap_unmatch{
    "heap left unmatch!",
    "heap left unmatch!",
    "heap left unmatch!"};

inline constexpr const Message* all[] = {
    &banner,
    &usage_pair,
    &usage_data,
    &help_more,
    &control_file_unknown,
    &bad_drive,
    &path_errno,
    &alloc_failed,
    &open_failed,
    &region_seek_failed,
    &region_read_failed,
    &block_read_failed,
    &seek_failed,
    &data_read_failed,
    &expand_capacity,
    &tell_failed,
    &space_unknown,
    &swap_short,
    &swap_change,
    &swap_stop,
    &swap_ask,
    &swap_key_taken,
    &conversion_stopped,
    &short_write,
    &unsafe_name,
    &no_palette,
    &conversion_file_unknown,
    &index_unreadable,
    &heap_unmatch,
};

}  // namespace msg
}  // namespace varnex
