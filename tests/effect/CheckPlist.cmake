# The registration list names the entry point and agrees with what global setup reports.
file(READ ${PLIST} plist)
foreach(entry
    "<key>EntryPoint</key>[ \t\r\n]*<string>EntryPointFunc</string>"
    "<key>Name</key>[ \t\r\n]*<string>Orvand Star Filter</string>"
    "<key>Version</key>[ \t\r\n]*<string>2.0</string>"
    "<key>PackedVersion</key>[ \t\r\n]*<integer>1050113</integer>"
    "<key>OutFlags</key>[ \t\r\n]*<integer>33554944</integer>"
    "<key>OutFlags2</key>[ \t\r\n]*<integer>5128</integer>")
  if(NOT plist MATCHES "${entry}")
    message(FATAL_ERROR "${PLIST} lacks ${entry}")
  endif()
endforeach()
