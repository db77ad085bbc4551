// bench_catalogue_memory: the heap that a backend reply costs while it is read and what stays of it,
// per element: the XML tree of a producer list and of a two-hour medium in six formats, and the producer
// rows made of the list (the application state keeps them while the tree goes). The peer is the tree
// itself: a row's bytes are printed beside, and as a ratio of, the bytes of the element it was made of.
#include "CatalogueRecord.h"
#include "framework/util/FileAddress.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// A producer list as the service sends it: every attribute a row is made of, with texts of a real
// catalogue's lengths.
QByteArray producerList(int count) {
    QByteArray xml = "<r><body><lista_produtora>";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(1000 + i);
        xml += "<item cd_produtora=\"" + n + "\" descricao=\"Produtora de Televisão " + n +
               "\" descricao_abreviado=\"TV " + n +
               "\" texto_resumo=\"Programação ao vivo e sob demanda da produtora " + n +
               ", notícias, esportes e cultura.\" cd_arquivo_logo=\"" + QByteArray::number(50000 + i) +
               "\" id_transmissao_aovivo=\"1\" cd_arquivo_pano_fundo_mobile=\"" +
               QByteArray::number(60000 + i) +
               "\" cor_fundo_mobile=\"0x102030\" cor_fonte_mobile=\"0xffffff\"/>";
    }
    return xml + "</lista_produtora></body></r>";
}

// A two-hour medium in six formats, in pieces of two seconds: 3600 pieces a format.
QByteArray longMedium() {
    QByteArray xml = "<r><body><midia cd_midia=\"201\" midia=\"Filme\" duracao=\"7200\" isMp4=\"true\" "
                     "cd_produtora=\"11\" produtora=\"P\">";
    for (int format = 0; format < 6; ++format) {
        xml += "<stream cd_formato_stream=\"" + QByteArray::number(format) +
               "\" formato=\"F\" id_tipo=\"V\" filenumber=\"" + QByteArray::number(9000 + format) +
               "\" bitrate=\"2000000\" size=\"1800000000\"><config minBufferTime=\"2\" medBufferTime=\"8\" "
               "maxBufferSize=\"8000000\" lowPriorityDownloadSpeed=\"4000\"><servidor "
               "cd_servidor_conteudo=\"1\" url=\"http://127.0.0.1/srv1/\"/></config>";
        qint64 start = 0;
        for (int piece = 0; piece < 3600; ++piece) {
            xml += "<piece start=\"" + QByteArray::number(start) + "\" size=\"500000\" time=\"" +
                   QByteArray::number(piece * 2000) + "\" duration=\"2000\"/>";
            start += 500000;
        }
        xml += "</stream>";
    }
    return xml + "</midia></body></r>";
}

// Elements of the tree, walked in document order without recursion.
qint64 elementsOf(const QDomDocument& document) {
    qint64 count = 0;
    QDomElement element = document.documentElement();
    while (!element.isNull()) {
        ++count;
        QDomElement next = element.firstChildElement();
        while (next.isNull() && !element.isNull()) {
            next = element.nextSiblingElement();
            if (next.isNull())
                element = element.parentNode().toElement();
        }
        element = next;
    }
    return count;
}

// Heap of the tree while it is held, per element.
void treeBytes(benchmark::State& state, const QByteArray& xml) {
    for (auto _ : state) {
        const qint64 before = heapInUse();
        QDomDocument document;
        document.setContent(QString::fromUtf8(xml));
        const qint64 elements = elementsOf(document);
        state.counters["elements"] = double(elements);
        state.counters["bytes_per_element"] = double(heapInUse() - before) / double(elements);
    }
}

// The fixed cost of an element and of an attribute, with texts as short as they come.
void bareTree(benchmark::State& state) {
    const int attributes = int(state.range(0));
    QByteArray element = "<a";
    for (int i = 0; i < attributes; ++i)
        element += " b" + QByteArray::number(i) + "=\"\"";
    treeBytes(state, "<r>" + (element + "/>").repeated(100000) + "</r>");
}

void producerTree(benchmark::State& state) {
    treeBytes(state, producerList(20000));
}

void mediumTree(benchmark::State& state) {
    treeBytes(state, longMedium());
}

// What stays of a producer list once its tree is gone: the rows, per row, beside the tree's element.
void producerRows(benchmark::State& state) {
    FileAddress::backendUrl = QStringLiteral("http://backend.merovantv.example:8080/sistema/backend");
    const int count = 20000;
    const QByteArray xml = producerList(count);
    for (auto _ : state) {
        RecordList rows;
        qint64 treeBytes = 0;
        const qint64 before = heapInUse();
        {
            QDomDocument document;
            document.setContent(QString::fromUtf8(xml));
            treeBytes = heapInUse() - before;
            rows.reserve(count);
            const QDomElement list =
                document.documentElement().firstChildElement("body").firstChildElement("lista_produtora");
            for (QDomElement item = list.firstChildElement("item"); !item.isNull();
                 item = item.nextSiblingElement("item"))
                rows.append(CatalogueRecord::produtora(item));
        }
        const double perRow = double(heapInUse() - before) / count;
        const double perElement = double(treeBytes) / (count + 4);
        state.counters["bytes_per_row"] = perRow;
        state.counters["tree_bytes_per_element"] = perElement;
        state.counters["row_to_element"] = perRow / perElement;
    }
}
} // namespace

BENCHMARK(bareTree)->Arg(0)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(producerTree)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(mediumTree)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(producerRows)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
