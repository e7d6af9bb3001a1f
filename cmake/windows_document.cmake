# Makes a UTF-8 text a Windows document: CR LF line ends, and a byte-order
# mark, by which Notepad and PowerShell read it as UTF-8 on any code page.
#
#   cmake -DIN=unix.txt -DOUT=windows.txt -P windows_document.cmake

file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE "${OUT}" "${byte_order_mark}${text}")
