// Texts shown by the interface that the language lists do not hold: the
// edit menu of text fields, the script picker's prompt, the interface size
// entry, the print window's PDF printer and its messages, why a loaded
// brush sheet cannot be used, the script editor's question before edits go
// and its refusals of a script it cannot show, what a failed command
// tells, the warning when memory stays short, the answers of a question
// box and the donation box's letter.
#include "ui/off_list_texts.h"

namespace pq {
namespace {

// Each row: the English text, then zh, de, es, fr, it, ja, ko, nl, pl, pt,
// ru, tr, uk.
constexpr OffListText kTexts[] = {
    // A question box's buttons.
    {"Yes",
     {"是", "Ja", "Sí", "Oui", "Sì", "はい", "예", "Ja", "Tak", "Sim", "Да", "Evet", "Так"}},
    {"No",
     {"否", "Nein", "No", "Non", "No", "いいえ", "아니요", "Nee", "Nie", "Não", "Нет", "Hayır", "Ні"}},
    {"Cut",
     {"剪切", "Ausschneiden", "Cortar", "Couper", "Taglia", "切り取り", "잘라내기", "Knippen", "Wytnij", "Cortar",
      "Вырезать", "Kes", "Вирізати"}},
    {"Copy",
     {"复制", "Kopieren", "Copiar", "Copier", "Copia", "コピー", "복사", "Kopiëren", "Kopiuj", "Copiar",
      "Копировать", "Kopyala", "Копіювати"}},
    {"Paste",
     {"粘贴", "Einfügen", "Pegar", "Coller", "Incolla", "貼り付け", "붙여넣기", "Plakken", "Wklej", "Colar",
      "Вставить", "Yapıştır", "Вставити"}},
    {"Select all",
     {"全选", "Alles auswählen", "Seleccionar todo", "Tout sélectionner", "Seleziona tutto", "すべて選択",
      "모두 선택", "Alles selecteren", "Zaznacz wszystko", "Selecionar tudo", "Выделить всё", "Tümünü seç",
      "Виділити все"}},
    {"...or pick an embedded script:",
     {"……或选择一个内置脚本：", "...oder ein integriertes Skript wählen:", "...o elegir un script integrado:",
      "...ou choisir un script intégré :", "...oppure scegli uno script incorporato:",
      "...または組み込みスクリプトを選択：", "...또는 내장 스크립트를 선택하기:", "...of een ingebouwd script kiezen:",
      "...lub wybierz wbudowany skrypt:", "...ou escolher um script incorporado:",
      "...или выбрать встроенный скрипт:", "...veya yerleşik bir komut dosyası seç:",
      "...або вибрати вбудований скрипт:"}},
    {"Interface size",
     {"界面大小", "Oberflächengröße", "Tamaño de la interfaz", "Taille de l'interface",
      "Dimensione dell'interfaccia", "インターフェイスのサイズ", "인터페이스 크기", "Interfacegrootte",
      "Rozmiar interfejsu", "Tamanho da interface", "Размер интерфейса", "Arayüz boyutu", "Розмір інтерфейсу"}},
    // The last entry of the print window's narrow printer list.
    {"Print to PDF",
     {"打印为 PDF", "PDF-Datei", "Archivo PDF", "Fichier PDF", "Stampa in PDF", "PDF に印刷", "PDF로 인쇄",
      "PDF-bestand", "Drukuj do PDF", "Arquivo PDF", "Печать в PDF", "PDF dosyası", "Друк у PDF"}},
    {"No printer is installed.",
     {"未安装打印机。", "Es ist kein Drucker installiert.", "No hay ninguna impresora instalada.",
      "Aucune imprimante n'est installée.", "Nessuna stampante installata.",
      "プリンターがインストールされていません。", "설치된 프린터가 없습니다.", "Er is geen printer geïnstalleerd.",
      "Nie zainstalowano żadnej drukarki.", "Nenhuma impressora está instalada.", "Принтер не установлен.",
      "Yüklü yazıcı yok.", "Принтер не встановлено."}},
    {"The printer could not start the page.",
     {"打印机无法开始打印此页。", "Der Drucker konnte die Seite nicht beginnen.",
      "La impresora no pudo iniciar la página.", "L'imprimante n'a pas pu commencer la page.",
      "La stampante non è riuscita ad avviare la pagina.", "プリンターがページを開始できませんでした。",
      "프린터가 페이지를 시작하지 못했습니다.", "De printer kon de pagina niet starten.",
      "Drukarka nie mogła rozpocząć strony.", "A impressora não conseguiu iniciar a página.",
      "Принтеру не удалось начать страницу.", "Yazıcı sayfayı başlatamadı.",
      "Принтеру не вдалося почати сторінку."}},
    {"The printer could not finish the page.",
     {"打印机无法完成此页。", "Der Drucker konnte die Seite nicht abschließen.",
      "La impresora no pudo terminar la página.", "L'imprimante n'a pas pu terminer la page.",
      "La stampante non è riuscita a completare la pagina.", "プリンターがページを完了できませんでした。",
      "프린터가 페이지를 완료하지 못했습니다.", "De printer kon de pagina niet voltooien.",
      "Drukarka nie mogła dokończyć strony.", "A impressora não conseguiu concluir a página.",
      "Принтеру не удалось завершить страницу.", "Yazıcı sayfayı bitiremedi.",
      "Принтеру не вдалося завершити сторінку."}},
    {"no usable brush. Each picture is one brush, scaled to fit a 256 \u00D7 256 cell, and this effect takes only "
     "brushes whose paint crosses the middle of the cell. Several brushes in one picture make one brush: give each "
     "brush a picture of its own.",
     {"没有可用的画笔。每张图片是一支画笔，缩放到 256 × 256 的格子中，而此效果只采用颜料穿过格子中线的画笔。"
      "一张图片中的几支画笔会成为一支画笔：请为每支画笔单独准备一张图片。",
      "kein verwendbarer Pinsel. Jedes Bild ist ein Pinsel, skaliert auf eine Zelle von 256 × 256, und dieser "
      "Effekt nimmt nur Pinsel, deren Farbe die Mitte der Zelle kreuzt. Mehrere Pinsel in einem Bild ergeben einen "
      "Pinsel: Geben Sie jedem Pinsel ein eigenes Bild.",
      "ningún pincel utilizable. Cada imagen es un pincel, escalado para caber en una celda de 256 × 256, y este "
      "efecto solo usa pinceles cuya pintura cruza el centro de la celda. Varios pinceles en una imagen forman un "
      "solo pincel: dé a cada pincel su propia imagen.",
      "aucun pinceau utilisable. Chaque image est un pinceau, mis à l'échelle d'une cellule de 256 × 256, et cet "
      "effet ne prend que les pinceaux dont la peinture traverse le milieu de la cellule. Plusieurs pinceaux dans "
      "une même image forment un seul pinceau\u00A0: donnez à chaque pinceau sa propre image.",
      "nessun pennello utilizzabile. Ogni immagine è un pennello, ridimensionato per stare in una cella di "
      "256 × 256, e questo effetto usa solo pennelli il cui colore attraversa il centro della cella. Più pennelli "
      "in un'immagine formano un solo pennello: date a ogni pennello un'immagine propria.",
      "使用できるブラシがありません。各画像は 1 つのブラシで、256 × 256 のセルに収まるように拡大縮小されます。"
      "この効果では、絵の具がセルの中央を横切るブラシだけを使います。1 枚の画像に複数のブラシがあっても 1 つの"
      "ブラシになります。ブラシごとに別の画像を用意してください。",
      "사용할 수 있는 브러시가 없습니다. 각 그림은 256 × 256 칸에 맞게 크기가 조정된 하나의 브러시이며, 이 "
      "효과는 물감이 칸의 가운데를 지나는 브러시만 사용합니다. 한 그림에 여러 브러시가 있으면 하나의 브러시가 "
      "됩니다. 브러시마다 별도의 그림을 사용하세요.",
      "geen bruikbaar penseel. Elke afbeelding is één penseel, geschaald naar een cel van 256 × 256, en dit effect "
      "neemt alleen penselen waarvan de verf het midden van de cel kruist. Meerdere penselen in één afbeelding "
      "vormen één penseel: geef elk penseel een eigen afbeelding.",
      "brak użytecznego pędzla. Każdy obraz to jeden pędzel, przeskalowany do komórki 256 × 256, a ten efekt "
      "przyjmuje tylko pędzle, których farba przecina środek komórki. Kilka pędzli na jednym obrazie daje jeden "
      "pędzel: daj każdemu pędzlowi osobny obraz.",
      "nenhum pincel utilizável. Cada imagem é um pincel, redimensionado para caber numa célula de 256 × 256, e "
      "este efeito só usa pincéis cuja tinta atravessa o meio da célula. Vários pincéis numa imagem formam um "
      "único pincel: dê a cada pincel a sua própria imagem.",
      "нет пригодной кисти. Каждое изображение — одна кисть, масштабированная под ячейку 256 × 256, а этот "
      "эффект берёт только кисти, краска которых пересекает середину ячейки. Несколько кистей на одном "
      "изображении дают одну кисть: дайте каждой кисти отдельное изображение.",
      "kullanılabilir fırça yok. Her resim, 256 × 256 boyutunda bir hücreye sığacak şekilde ölçeklenen tek bir "
      "fırçadır ve bu efekt yalnızca boyası hücrenin ortasından geçen fırçaları kullanır. Bir resimdeki birden çok "
      "fırça tek bir fırça olur: her fırçaya ayrı bir resim verin.",
      "немає придатного пензля. Кожне зображення — один пензель, масштабований під клітинку 256 × 256, а цей "
      "ефект бере лише пензлі, фарба яких перетинає середину клітинки. Кілька пензлів на одному зображенні дають "
      "один пензель: дайте кожному пензлю окреме зображення."}},
    // The script editor's question before a picked script replaces edits.
    {"Load \"%1\" and discard them?",
     {"加载“%1”并放弃这些更改？", "\"%1\" laden und sie verwerfen?", "¿Cargar «%1» y descartarlos?",
      "Charger «\u00A0%1\u00A0» et les abandonner\u00A0?", "Caricare \"%1\" e scartarle?",
      "「%1」を読み込んで変更を破棄しますか？", "\"%1\"을(를) 불러오고 변경 내용을 버리시겠습니까?",
      "\"%1\" laden en ze verwerpen?", "Wczytać „%1” i porzucić je?", "Carregar \"%1\" e descartá-las?",
      "Загрузить «%1» и отменить их?", "\"%1\" yüklensin ve değişiklikler atılsın mı?",
      "Завантажити «%1» і відкинути їх?"}},
    // The script editor's refusal of a script too large for the memory left.
    {"Not enough memory to show the script:",
     {"内存不足，无法显示脚本：", "Nicht genug Speicher, um das Skript anzuzeigen:",
      "No hay memoria suficiente para mostrar el script:", "Mémoire insuffisante pour afficher le script\u00A0:",
      "Memoria insufficiente per mostrare lo script:", "メモリが不足しているため、スクリプトを表示できません：",
      "메모리가 부족하여 스크립트를 표시할 수 없습니다:", "Onvoldoende geheugen om het script te tonen:",
      "Za mało pamięci, aby wyświetlić skrypt:", "Memória insuficiente para mostrar o script:",
      "Недостаточно памяти, чтобы показать скрипт:", "Komut dosyasını göstermek için yeterli bellek yok:",
      "Недостатньо пам’яті, щоб показати скрипт:"}},
    // The script editor's refusals of a text whose lines no script has.
    {"Too many lines to show the script:",
     {"行数太多，无法显示脚本：", "Zu viele Zeilen, um das Skript anzuzeigen:",
      "Demasiadas líneas para mostrar el script:", "Trop de lignes pour afficher le script\u00A0:",
      "Troppe righe per mostrare lo script:", "行数が多すぎるため、スクリプトを表示できません：",
      "줄이 너무 많아 스크립트를 표시할 수 없습니다:", "Te veel regels om het script te tonen:",
      "Za dużo wierszy, aby wyświetlić skrypt:", "Linhas demais para mostrar o script:",
      "Слишком много строк, чтобы показать скрипт:", "Komut dosyasını göstermek için satır sayısı çok fazla:",
      "Забагато рядків, щоб показати скрипт:"}},
    {"A line is too long to show the script:",
     {"有一行太长，无法显示脚本：", "Eine Zeile ist zu lang, um das Skript anzuzeigen:",
      "Una línea es demasiado larga para mostrar el script:",
      "Une ligne est trop longue pour afficher le script\u00A0:",
      "Una riga è troppo lunga per mostrare lo script:", "長すぎる行があるため、スクリプトを表示できません：",
      "줄이 너무 길어 스크립트를 표시할 수 없습니다:", "Een regel is te lang om het script te tonen:",
      "Wiersz jest za długi, aby wyświetlić skrypt:", "Uma linha é longa demais para mostrar o script:",
      "Строка слишком длинная, чтобы показать скрипт:", "Komut dosyasını göstermek için bir satır çok uzun:",
      "Рядок задовгий, щоб показати скрипт:"}},
    // What the user is told of a command that failed past start-up.
    {"Not enough memory to finish the last action.",
     {"内存不足，无法完成上一个操作。", "Nicht genug Speicher, um die letzte Aktion abzuschließen.",
      "No hay memoria suficiente para terminar la última acción.",
      "Mémoire insuffisante pour terminer la dernière action.",
      "Memoria insufficiente per completare l'ultima azione.", "メモリが不足しているため、直前の操作を完了できませんでした。",
      "메모리가 부족하여 마지막 작업을 완료할 수 없습니다.", "Onvoldoende geheugen om de laatste actie af te ronden.",
      "Za mało pamięci, aby dokończyć ostatnią czynność.", "Memória insuficiente para concluir a última ação.",
      "Недостаточно памяти, чтобы завершить последнее действие.", "Son işlemi bitirmek için yeterli bellek yok.",
      "Недостатньо пам’яті, щоб завершити останню дію."}},
    // The window's warning that memory stays short after a failure.
    {"Memory is running out: save your picture now.",
     {"内存即将耗尽：请立即保存您的图片。", "Der Speicher wird knapp: Speichern Sie Ihr Bild jetzt.",
      "La memoria se está agotando: guarde su imagen ahora.",
      "La mémoire est presque épuisée\u00A0: enregistrez votre image maintenant.",
      "La memoria si sta esaurendo: salva subito l'immagine.", "メモリが不足しています：今すぐ画像を保存してください。",
      "메모리가 부족합니다: 지금 그림을 저장하세요.", "Het geheugen raakt op: sla uw afbeelding nu op.",
      "Kończy się pamięć: zapisz teraz swój obraz.", "A memória está a esgotar-se: guarde já a sua imagem.",
      "Память заканчивается: сохраните изображение сейчас.", "Bellek tükeniyor: resminizi şimdi kaydedin.",
      "Пам’ять закінчується: збережіть зображення зараз."}},
    {"The last action failed:",
     {"上一个操作失败：", "Die letzte Aktion ist fehlgeschlagen:", "La última acción falló:",
      "La dernière action a échoué\u00A0:", "L'ultima azione non è riuscita:", "直前の操作に失敗しました：",
      "마지막 작업이 실패했습니다:", "De laatste actie is mislukt:", "Ostatnia czynność nie powiodła się:",
      "A última ação falhou:", "Последнее действие не удалось:", "Son işlem başarısız oldu:",
      "Остання дія не вдалася:"}},
    {"no usable brush: every brush picture is fully transparent.",
     {"没有可用的画笔：每张画笔图片都是完全透明的。",
      "kein verwendbarer Pinsel: Jedes Pinselbild ist vollständig transparent.",
      "ningún pincel utilizable: todas las imágenes de pincel son totalmente transparentes.",
      "aucun pinceau utilisable\u00A0: chaque image de pinceau est entièrement transparente.",
      "nessun pennello utilizzabile: ogni immagine di pennello è completamente trasparente.",
      "使用できるブラシがありません：すべてのブラシ画像が完全に透明です。",
      "사용할 수 있는 브러시가 없습니다: 모든 브러시 그림이 완전히 투명합니다.",
      "geen bruikbaar penseel: elke penseelafbeelding is volledig transparant.",
      "brak użytecznego pędzla: każdy obraz pędzla jest całkowicie przezroczysty.",
      "nenhum pincel utilizável: todas as imagens de pincel são totalmente transparentes.",
      "нет пригодной кисти: все изображения кистей полностью прозрачны.",
      "kullanılabilir fırça yok: tüm fırça resimleri tamamen saydam.",
      "немає придатного пензля: усі зображення пензлів повністю прозорі."}},
    // The donation box's letter.
    {kDonationLetter,
     {"您好，感谢您使用 Pastelloquin 作画！\n\n"
      "Pastelloquin 由一个人在下班后的安静时光里制作，献给所有喜欢把照片变成画作的人。"
      "它没有广告、没有订阅、也没有跟踪：只有画笔、画纸和您。\n\n"
      "如果它给您带来了一点快乐，您可以请我喝杯咖啡。这能让网站继续运行，也能换来制作新效果的时间。\n\n"
      "无论您如何选择，我都很高兴您在这里。祝您画得开心！\n\n"
      "Pastelloquin 的作者",
      "Hallo, und danke, dass Sie mit Pastelloquin malen!\n\n"
      "Pastelloquin macht ein einzelner Mensch, in den ruhigen Stunden nach der Arbeit, für alle, die gern "
      "Fotos in Bilder verwandeln. Es hat keine Werbung, kein Abo und kein Tracking: nur die Pinsel, das "
      "Papier und Sie.\n\n"
      "Wenn es Ihnen ein wenig Freude gemacht hat, können Sie mir einen Kaffee spendieren. Das hält die "
      "Website am Laufen und schenkt Zeit für neue Effekte.\n\n"
      "Wie auch immer Sie sich entscheiden: Schön, dass Sie hier sind. Viel Freude beim Malen!\n\n"
      "Der Entwickler von Pastelloquin",
      "¡Hola, y gracias por pintar con Pastelloquin!\n\n"
      "Pastelloquin lo hace una sola persona, en las horas tranquilas después del trabajo, para todos los "
      "que disfrutan convirtiendo fotos en cuadros. No tiene anuncios, ni suscripción, ni rastreo: solo los "
      "pinceles, el papel y tú.\n\n"
      "Si te ha dado un poco de alegría, puedes invitarme a un café. Mantiene el sitio web en marcha y da "
      "tiempo para nuevos efectos.\n\n"
      "Elijas lo que elijas, me alegra que estés aquí. ¡Feliz pintura!\n\n"
      "El creador de Pastelloquin",
      "Bonjour, et merci de peindre avec Pastelloquin\u00A0!\n\n"
      "Pastelloquin est fait par une seule personne, dans les heures calmes après le travail, pour tous ceux "
      "qui aiment transformer des photos en tableaux. Il n'a ni publicité, ni abonnement, ni pistage\u00A0: "
      "juste les pinceaux, le papier et vous.\n\n"
      "S'il vous a apporté un peu de joie, vous pouvez m'offrir un café. Cela fait vivre le site web et "
      "donne du temps pour de nouveaux effets.\n\n"
      "Quel que soit votre choix, je suis heureux que vous soyez là. Bonne peinture\u00A0!\n\n"
      "L'auteur de Pastelloquin",
      "Ciao, e grazie di dipingere con Pastelloquin!\n\n"
      "Pastelloquin è fatto da una sola persona, nelle ore tranquille dopo il lavoro, per chiunque ami "
      "trasformare le foto in quadri. Non ha pubblicità, abbonamenti né tracciamento: solo i pennelli, la "
      "carta e te.\n\n"
      "Se ti ha regalato un po' di gioia, puoi offrirmi un caffè. Tiene in vita il sito web e regala il "
      "tempo per nuovi effetti.\n\n"
      "Qualunque cosa tu scelga, sono felice che tu sia qui. Buona pittura!\n\n"
      "L'autore di Pastelloquin",
      "こんにちは。Pastelloquin で絵を描いてくださり、ありがとうございます！\n\n"
      "Pastelloquin は、写真を絵にするのが好きな人のために、ひとりの作者が仕事の後の静かな時間に作っています。"
      "広告も、定期購読も、追跡もありません。あるのは筆と紙とあなただけです。\n\n"
      "楽しんでいただけたら、コーヒーを一杯おごってください。サイトの運営と新しいエフェクトの支えになります。\n\n"
      "どちらを選んでも、来てくださってうれしいです。楽しいお絵描きを！\n\n"
      "Pastelloquin の作者より",
      "안녕하세요, Pastelloquin으로 그림을 그려 주셔서 감사합니다!\n\n"
      "Pastelloquin은 사진을 그림으로 바꾸기를 좋아하는 모든 분을 위해 한 사람이 퇴근 후 조용한 시간에 "
      "만들고 있습니다. 광고도, 구독도, 추적도 없습니다. 붓과 종이, 그리고 당신뿐입니다.\n\n"
      "조금이라도 즐거우셨다면 커피 한 잔 사 주실 수 있습니다. 웹사이트를 유지하고 새로운 효과를 만들 "
      "시간을 마련하는 데 쓰입니다.\n\n"
      "무엇을 선택하시든 여기 와 주셔서 기쁩니다. 즐거운 그림 그리기 되세요!\n\n"
      "Pastelloquin 제작자 드림",
      "Hallo, en bedankt dat je met Pastelloquin schildert!\n\n"
      "Pastelloquin wordt gemaakt door één persoon, in de rustige uren na het werk, voor iedereen die graag "
      "foto's in schilderijen verandert. Het heeft geen advertenties, geen abonnement en geen tracking: alleen "
      "de penselen, het papier en jij.\n\n"
      "Als het je een beetje plezier heeft gebracht, kun je me op een kop koffie trakteren. Zo blijft de "
      "website draaien en komt er tijd vrij voor nieuwe effecten.\n\n"
      "Wat je ook kiest, ik ben blij dat je er bent. Veel schilderplezier!\n\n"
      "De maker van Pastelloquin",
      "Cześć i dziękuję, że malujesz z Pastelloquin!\n\n"
      "Pastelloquin tworzy jedna osoba, w spokojnych godzinach po pracy, dla wszystkich, którzy lubią "
      "zamieniać zdjęcia w obrazy. Nie ma reklam, subskrypcji ani śledzenia: tylko pędzle, papier i Ty.\n\n"
      "Jeśli sprawił Ci choć trochę radości, możesz postawić mi kawę. To utrzymuje stronę internetową i daje "
      "czas na nowe efekty.\n\n"
      "Cokolwiek wybierzesz, cieszę się, że tu jesteś. Udanego malowania!\n\n"
      "Twórca Pastelloquin",
      "Olá, e obrigado por pintar com o Pastelloquin!\n\n"
      "O Pastelloquin é feito por uma só pessoa, nas horas tranquilas depois do trabalho, para todos que "
      "gostam de transformar fotos em quadros. Não tem anúncios, nem assinatura, nem rastreamento: apenas os "
      "pincéis, o papel e você.\n\n"
      "Se ele lhe trouxe um pouco de alegria, você pode me pagar um café. Isso mantém o site no ar e compra "
      "tempo para novos efeitos.\n\n"
      "Seja qual for a sua escolha, fico feliz que você esteja aqui. Boa pintura!\n\n"
      "O criador do Pastelloquin",
      "Здравствуйте и спасибо, что рисуете в Pastelloquin!\n\n"
      "Pastelloquin делает один человек в тихие часы после работы для всех, кто любит превращать "
      "фотографии в картины. В нём нет рекламы, подписки и слежки: только кисти, бумага и вы.\n\n"
      "Если он принёс вам немного радости, вы можете угостить меня кофе. Это поддерживает работу сайта и "
      "даёт время на новые эффекты.\n\n"
      "Что бы вы ни выбрали, я рад, что вы здесь. Приятного рисования!\n\n"
      "Автор Pastelloquin",
      "Merhaba, Pastelloquin ile resim yaptığınız için teşekkürler!\n\n"
      "Pastelloquin'i, fotoğrafları resme dönüştürmeyi seven herkes için tek bir kişi, işten sonraki sakin "
      "saatlerde yapıyor. Reklam, abonelik ve izleme yok: yalnızca fırçalar, kâğıt ve siz.\n\n"
      "Size biraz keyif verdiyse bana bir kahve ısmarlayabilirsiniz. Bu, web sitesini ayakta tutar ve yeni "
      "efektler için zaman kazandırır.\n\n"
      "Ne seçerseniz seçin, burada olmanıza sevindim. İyi boyamalar!\n\n"
      "Pastelloquin'in yapımcısı",
      "Вітаю і дякую, що малюєте в Pastelloquin!\n\n"
      "Pastelloquin створює одна людина в тихі години після роботи для всіх, хто любить перетворювати "
      "фотографії на картини. У ньому немає реклами, підписки й стеження: лише пензлі, папір і ви.\n\n"
      "Якщо він приніс вам трохи радості, ви можете пригостити мене кавою. Це підтримує роботу сайту й дає "
      "час на нові ефекти.\n\n"
      "Що б ви не обрали, я радий, що ви тут. Приємного малювання!\n\n"
      "Автор Pastelloquin"}},
};

} // namespace

// Returns the whole table as a view over the constant array. The view stays valid for the
// program's whole run and has one element per row. Within each row the translations follow the
// column order given above kTexts. Rows with "%1" keep that placeholder in every language, so a
// caller fills it in after translating.
std::span<const OffListText> OffListTexts()
{
    // The array turns into a span implicitly: no rows are copied.
    return kTexts;
}

} // namespace pq
