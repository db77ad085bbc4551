// libFuzzer target for the reading of backend replies: inflation, the XML limits and parse, and the
// reply's classification into a BackendResponse, with the texts a caller reads from it (the message,
// the body's compact XML). The first byte chooses how the rest is taken: odd, as XML text that is
// compressed here first, so that the search reaches the XML without having to find valid zlib
// streams; even, as the reply's bytes as they would come from the wire, in the binary format (bit 1
// clear) or the text format (bit 1 set). Nothing may crash, leak or read outside its buffer, whatever
// the input.
#include "communication/BackendCall.h"
#include "communication/BackendForm.h"
#include "communication/BackendReply.h"
#include "communication/Zlib.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray wire = rest;
    int format = BackendCall::REQUEST_BINARY;
    if (mode & 1)
        wire = Zlib::compress(rest);
    else if (mode & 2)
        format = BackendCall::REQUEST_TEXT;
    QString extra;
    const std::optional<BackendResponsePtr> response = BackendReply::read(wire, format, extra);
    if (!response)
        return 0;
    const BackendResponsePtr& reply = *response;
    volatile qsizetype seen = reply->errorMessage().size() + BackendForm::compactXml(reply->root()).size();
    if (!reply->body().isNull())
        seen = seen + BackendForm::compactXml(reply->body()).size();
    (void)seen;
    return 0;
}
