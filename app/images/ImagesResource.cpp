// The pictures themselves are in the resource compiled beside this file (qrc:/images/...).
