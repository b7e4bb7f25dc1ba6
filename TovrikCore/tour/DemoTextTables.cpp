/*
 * Holds fixed text in two constant tables: hurried practice notes by language code, and for each
 * code in the second table five prepared versions of the same note. The tables share their codes,
 * so a practice row's code leads to the entry row with its results; each of the nine practice
 * codes has one, while the other 22 entries have results but no practice text here. Nothing is
 * computed or allocated at run time, and the rows only point to string literals, which live as
 * long as the program. The header must stay included, because its extern declarations give these
 * const objects external linkage; without them they would be private to this source.
 */
#include "TovrikCore/tour/DemoTextTables.h"

#include <iterator>

// One note to a colleague: the writer thinks the invoice is wrong and asks Jorvel to check it and
// answer soon, so that the payment can be organised.
//
// The practice texts are typed in a hurry, with the same kinds of slips in every language: all
// lower case (the name too), a misspelt word, a grammar slip, missing accents where the language
// has them, a comma where a sentence should end, and no final punctuation. Each correction keeps
// the writer's words and fixes exactly those.
//
// The prepared versions say the same in every language: `corrected` keeps the wording,
// `professional` is formal and polite, `concise` is the shortest, `clearer` uses short plain
// sentences, and `email` is a greeting line, a body and a short thanks, one empty line apart.
// The colleague keeps the Latin spelling of his name in every script; languages that decline
// names add their ending to it (Jorvele, Jorvelu).

namespace DemoTextTables {

// clang-format off
const PracticeRow practice[] = {
    {"en-US",
     "hi jorvel, i think their is a probleme with the invoice, can you check it and tell me asap so i can "
     "organize the payment"},
    {"en-GB",
     "hi jorvel, i think their is a probleme with the invoice, can you check it and tell me asap so i can "
     "organise the payment"},
    {"fr",
     "salut jorvel, je pense quil y a un probleme avec la facture, tu peux la verifier et me repondre au "
     "plus vite pour que je peux organiser le paiment"},
    {"es",
     "hola jorvel, creo que ay un problema con la factura, puedes revisarla y contestarme lo mas pronto "
     "posible para que puedo organizar el pago"},
    {"de",
     "hallo jorvel, ich glaube da ist ein problem mit den rechnung, kannst du sie prufen und mir so "
     "schnell wie moglich bescheid geben damit ich die zahlung organiesieren kann"},
    {"it",
     "ciao jorvel, penso che ce un problema con la fatura, puoi controllarla e farmi sapere il prima "
     "possibile cosi posso organizzare il pagamento"},
    {"pt-BR",
     "oi jorvel, acho que tem um problema com a fatura, voce pode verificar e me responder o mais rapido "
     "possivel pra mim organisar o pagamento"},
    {"pt-PT",
     "ola jorvel, acho que ha um problema com a fatura, podes verificar-la e responder-me o mais rapido "
     "possivel para eu poder organisar o pagamento"},
    {"nl",
     "hoi jorvel, ik denk dat er een probleem is met de faktuur, kun je het controleren en me zo snel "
     "mogelijk laten weten zodat ik de betaling kan regelen"},
};
// The count has to be taken here, after the initialiser, because the header declares the array
// without a bound and std::size cannot measure an incomplete array type. It counts rows, not
// strings or bytes: nine at present, so valid indexes run from 0 to 8, and there is no null row at
// the end to stop a loop. Adding or removing a row changes the count by itself. As std::size is
// constexpr over an array, the value is set before any dynamic initialisation runs, so static
// objects elsewhere can already read it.
const std::size_t practiceCount = std::size(practice);

const EntryRow entries[] = {
    {"ar",
     "مرحبًا Jorvel، أعتقد أن هناك مشكلة في الفاتورة. هل يمكنك مراجعتها وإخباري بأسرع ما يمكن حتى أتمكن من "
     "ترتيب الدفع؟",
     "عزيزي Jorvel، أعتقد أن هناك خطأً في الفاتورة. أرجو التكرم بمراجعتها وإفادتي في أقرب فرصة ممكنة، حتى "
     "أتمكن من ترتيب الدفع.",
     "Jorvel، يبدو أن الفاتورة خاطئة. هل تراجعها فورًا لأرتّب الدفع؟",
     "مرحبًا Jorvel، أظن أن في الفاتورة خطأً. هل يمكنك مراجعتها والرد عليّ في أسرع وقت ممكن؟ بعد ذلك "
     "أستطيع ترتيب الدفع.",
     "مرحبًا Jorvel،\n\nأعتقد أن هناك مشكلة في الفاتورة. هل يمكنك مراجعتها وإخباري في أقرب وقت ممكن حتى "
     "أتمكن من ترتيب الدفع؟\n\nشكرًا"},
    {"cs",
     "Ahoj Jorvele, myslím, že je problém s fakturou. Můžeš ji zkontrolovat a dát mi co nejdřív vědět, "
     "abych mohl zařídit platbu?",
     "Dobrý den, Jorvele, domnívám se, že je ve faktuře chyba. Mohl byste ji prosím zkontrolovat a dát mi "
     "co nejdříve vědět, abych mohl zajistit platbu?",
     "Jorvele, faktura je asi chybná. Zkontroluješ ji hned, abych mohl zařídit platbu?",
     "Ahoj Jorvele, myslím, že je ve faktuře chyba. Můžeš ji zkontrolovat a odpovědět mi co nejdřív? Pak "
     "můžu zařídit platbu.",
     "Ahoj Jorvele,\n\nmyslím, že je problém s fakturou. Mohl bys ji zkontrolovat a dát mi co nejdřív "
     "vědět, abych mohl zařídit platbu?\n\nDíky"},
    {"da",
     "Hej Jorvel, jeg tror, der er et problem med fakturaen. Kan du tjekke den og give mig besked hurtigst "
     "muligt, så jeg kan ordne betalingen?",
     "Kære Jorvel, jeg mener, at der er en fejl i fakturaen. Vil du venligst gennemgå den og vende tilbage "
     "hurtigst muligt, så jeg kan sørge for betalingen?",
     "Jorvel, fakturaen ser forkert ud. Kan du tjekke den hurtigt, så jeg kan ordne betalingen?",
     "Hej Jorvel, jeg tror, at fakturaen har en fejl. Kan du tjekke den og svare mig så hurtigt som "
     "muligt? Så kan jeg ordne betalingen.",
     "Hej Jorvel,\n\nJeg tror, der er et problem med fakturaen. Kan du tjekke den og give mig besked "
     "hurtigst muligt, så jeg kan ordne betalingen?\n\nTak"},
    {"de",
     "Hallo Jorvel, ich glaube, da ist ein Problem mit der Rechnung. Kannst du sie prüfen und mir so "
     "schnell wie möglich Bescheid geben, damit ich die Zahlung organisieren kann?",
     "Hallo Jorvel, meines Erachtens enthält die Rechnung einen Fehler. Könntest du sie bitte prüfen und "
     "mir baldmöglichst eine Rückmeldung geben, damit ich die Zahlung veranlassen kann?",
     "Jorvel, die Rechnung ist wohl falsch. Prüfst du sie schnell, damit ich die Zahlung organisieren kann?",
     "Hallo Jorvel, ich glaube, die Rechnung hat einen Fehler. Kannst du sie prüfen und mir so schnell wie "
     "möglich antworten? Dann kann ich die Zahlung organisieren.",
     "Hallo Jorvel,\n\nich glaube, mit der Rechnung stimmt etwas nicht. Könntest du sie prüfen und mir so "
     "bald wie möglich Bescheid geben, damit ich die Zahlung organisieren kann?\n\nDanke"},
    {"el",
     "Γεια σου, Jorvel, νομίζω ότι υπάρχει πρόβλημα με το τιμολόγιο. Μπορείς να το ελέγξεις και να μου "
     "πεις το συντομότερο δυνατό, για να κανονίσω την πληρωμή;",
     "Αγαπητέ Jorvel, πιστεύω ότι υπάρχει ένα ζήτημα με το τιμολόγιο. Θα μπορούσατε να το ελέγξετε και να "
     "με ενημερώσετε το συντομότερο δυνατό, ώστε να οργανώσω την πληρωμή;",
     "Jorvel, το τιμολόγιο φαίνεται λάθος. Το ελέγχεις άμεσα για να κανονίσω την πληρωμή;",
     "Γεια σου, Jorvel. Νομίζω ότι το τιμολόγιο έχει λάθος. Μπορείς να το ελέγξεις και να μου απαντήσεις "
     "όσο πιο γρήγορα γίνεται; Μετά μπορώ να κανονίσω την πληρωμή.",
     "Γεια σου, Jorvel,\n\nΝομίζω ότι υπάρχει πρόβλημα με το τιμολόγιο. Μπορείς να το ελέγξεις και να με "
     "ενημερώσεις το συντομότερο, για να κανονίσω την πληρωμή;\n\nΕυχαριστώ"},
    {"en-GB",
     "Hi Jorvel, I think there is a problem with the invoice. Can you check it and tell me ASAP so I can "
     "organise the payment?",
     "Hello Jorvel, I believe there is an issue with the invoice. Could you please review it and let me "
     "know at your earliest convenience, so I can organise the payment?",
     "Jorvel, the invoice looks wrong. Can you check it ASAP so I can organise the payment?",
     "Hi Jorvel, I think the invoice has an error. Can you check it and tell me as soon as possible? Then "
     "I can organise the payment.",
     "Hi Jorvel,\n\nI think there is a problem with the invoice. Could you check it and let me know as "
     "soon as possible, so I can organise the payment?\n\nThanks"},
    {"en-US",
     "Hi Jorvel, I think there is a problem with the invoice. Can you check it and tell me ASAP so I can "
     "organize the payment?",
     "Hello Jorvel, I believe there is an issue with the invoice. Could you please review it and let me "
     "know at your earliest convenience, so I can organize the payment?",
     "Jorvel, the invoice looks wrong. Can you check it ASAP so I can organize the payment?",
     "Hi Jorvel, I think the invoice has an error. Can you check it and tell me as soon as possible? Then "
     "I can organize the payment.",
     "Hi Jorvel,\n\nI think there is a problem with the invoice. Could you check it and let me know as "
     "soon as possible, so I can organize the payment?\n\nThanks"},
    {"es",
     "Hola, Jorvel, creo que hay un problema con la factura. ¿Puedes revisarla y contestarme lo más pronto "
     "posible para que pueda organizar el pago?",
     "Buenos días, Jorvel. Creo que hay una incidencia con la factura. ¿Podría revisarla y responderme a "
     "la mayor brevedad posible, para que pueda organizar el pago?",
     "Jorvel, la factura parece incorrecta. ¿La revisas cuanto antes para organizar el pago?",
     "Hola, Jorvel. Creo que la factura tiene un error. ¿Puedes revisarla y contestarme lo antes posible? "
     "Así podré organizar el pago.",
     "Hola, Jorvel:\n\nCreo que hay un problema con la factura. ¿Podrías revisarla y decirme algo lo antes "
     "posible, para que pueda organizar el pago?\n\nGracias"},
    {"fi",
     "Hei Jorvel, luulen, että laskussa on ongelma. Voitko tarkistaa sen ja kertoa minulle mahdollisimman "
     "pian, jotta voin järjestää maksun?",
     "Hyvä Jorvel, uskon, että laskussa on virhe. Voisitko ystävällisesti tarkistaa sen ja ilmoittaa "
     "minulle mahdollisimman pian, jotta voin järjestää maksun?",
     "Jorvel, lasku näyttää virheelliseltä. Tarkistatko sen pian, jotta voin järjestää maksun?",
     "Hei Jorvel, luulen, että laskussa on virhe. Voitko tarkistaa sen ja vastata minulle mahdollisimman "
     "pian? Sitten voin järjestää maksun.",
     "Hei Jorvel,\n\nLuulen, että laskussa on ongelma. Voisitko tarkistaa sen ja kertoa minulle "
     "mahdollisimman pian, jotta voin järjestää maksun?\n\nKiitos"},
    {"fr",
     "Salut Jorvel, je pense qu'il y a un problème avec la facture. Tu peux la vérifier et me répondre au "
     "plus vite pour que je puisse organiser le paiement ?",
     "Bonjour Jorvel, je crois que la facture comporte une erreur. Pourriez-vous la vérifier et me "
     "répondre dans les meilleurs délais, afin que je puisse organiser le paiement ?",
     "Jorvel, la facture semble erronée. Tu peux la vérifier vite pour que j'organise le paiement ?",
     "Salut Jorvel, je pense que la facture contient une erreur. Tu peux la vérifier et me répondre le "
     "plus vite possible ? Ensuite, je pourrai organiser le paiement.",
     "Bonjour Jorvel,\n\nJe pense qu'il y a un problème avec la facture. Pourrais-tu la vérifier et me "
     "répondre dès que possible, pour que je puisse organiser le paiement ?\n\nMerci"},
    {"he",
     "היי Jorvel, אני חושב שיש בעיה עם החשבונית. תוכל לבדוק אותה ולהגיד לי כמה שיותר מהר, כדי שאוכל לארגן "
     "את התשלום?",
     "שלום Jorvel, נראה לי שנפלה טעות בחשבונית. אודה לך אם תוכל לבדוק אותה ולעדכן אותי בהקדם האפשרי, כדי "
     "שאוכל להסדיר את התשלום.",
     "Jorvel, החשבונית נראית שגויה. תוכל לבדוק אותה מהר כדי שאארגן את התשלום?",
     "היי Jorvel, אני חושב שיש טעות בחשבונית. תוכל לבדוק אותה ולענות לי כמה שיותר מהר? אז אוכל לארגן את "
     "התשלום.",
     "שלום Jorvel,\n\nאני חושב שיש בעיה עם החשבונית. תוכל לבדוק אותה ולעדכן אותי בהקדם האפשרי, כדי שאוכל "
     "לארגן את התשלום?\n\nתודה"},
    {"hi",
     "नमस्ते Jorvel, मुझे लगता है कि इनवॉइस में कोई समस्या है। क्या आप इसे जाँचकर मुझे जल्द से जल्द बता "
     "सकते हैं, ताकि मैं भुगतान की व्यवस्था कर सकूँ?",
     "नमस्कार Jorvel, मेरे विचार से इनवॉइस में कोई त्रुटि है। कृपया इसकी जाँच करके मुझे यथाशीघ्र सूचित "
     "करें, ताकि मैं भुगतान की व्यवस्था कर सकूँ।",
     "Jorvel, इनवॉइस गलत लगता है। जल्दी जाँच लें, ताकि मैं भुगतान की व्यवस्था कर सकूँ।",
     "नमस्ते Jorvel, मुझे लगता है कि इनवॉइस में एक गलती है। क्या आप इसे जाँचकर जल्द से जल्द जवाब दे सकते "
     "हैं? फिर मैं भुगतान की व्यवस्था कर सकूँगा।",
     "नमस्ते Jorvel,\n\nमुझे लगता है कि इनवॉइस में कोई समस्या है। क्या आप इसे जाँचकर मुझे जल्द से जल्द बता "
     "सकते हैं, ताकि मैं भुगतान की व्यवस्था कर सकूँ?\n\nधन्यवाद"},
    {"hu",
     "Szia Jorvel, azt hiszem, probléma van a számlával. Meg tudnád nézni, és szólnál minél hamarabb, hogy "
     "el tudjam intézni a kifizetést?",
     "Kedves Jorvel! Úgy vélem, hiba van a számlában. Megkérhetném, hogy ellenőrizze, és mielőbb jelezzen "
     "vissza, hogy intézhessem a kifizetést?",
     "Jorvel, a számla hibásnak tűnik. Megnéznéd gyorsan, hogy intézhessem a kifizetést?",
     "Szia Jorvel, azt hiszem, hiba van a számlában. Meg tudnád nézni, és válaszolnál minél hamarabb? "
     "Utána el tudom intézni a kifizetést.",
     "Szia Jorvel!\n\nAzt hiszem, probléma van a számlával. Meg tudnád nézni, és szólnál mielőbb, hogy el "
     "tudjam intézni a kifizetést?\n\nKöszönöm"},
    {"id",
     "Hai Jorvel, saya rasa ada masalah dengan fakturnya. Bisakah kamu memeriksanya dan memberi tahu saya "
     "secepatnya supaya saya bisa mengatur pembayarannya?",
     "Halo Jorvel, saya yakin ada kendala pada faktur tersebut. Mohon kiranya Anda dapat memeriksanya dan "
     "mengabari saya sesegera mungkin agar saya dapat mengatur pembayarannya.",
     "Jorvel, fakturnya tampak salah. Bisa segera dicek agar saya bisa mengatur pembayarannya?",
     "Hai Jorvel, saya rasa fakturnya ada kesalahan. Bisakah kamu memeriksanya dan membalas secepat "
     "mungkin? Setelah itu saya bisa mengatur pembayarannya.",
     "Hai Jorvel,\n\nSaya rasa ada masalah dengan fakturnya. Bisakah kamu memeriksanya dan memberi tahu "
     "saya secepatnya supaya saya bisa mengatur pembayarannya?\n\nTerima kasih"},
    {"it",
     "Ciao Jorvel, penso che ci sia un problema con la fattura. Puoi controllarla e farmi sapere il prima "
     "possibile, così posso organizzare il pagamento?",
     "Buongiorno Jorvel, ritengo che ci sia un problema con la fattura. Potrebbe cortesemente verificarla "
     "e farmi sapere appena possibile, così da poter organizzare il pagamento?",
     "Jorvel, la fattura sembra sbagliata. Puoi controllarla subito per organizzare il pagamento?",
     "Ciao Jorvel, penso che la fattura contenga un errore. Puoi controllarla e rispondermi il prima "
     "possibile? Così posso organizzare il pagamento.",
     "Ciao Jorvel,\n\npenso che ci sia un problema con la fattura. Potresti controllarla e farmi sapere il "
     "prima possibile, così posso organizzare il pagamento?\n\nGrazie"},
    {"ja",
     "Jorvelさん、請求書に問題があると思います。支払いの手配ができるように、確認してできるだけ早く教えてもらえますか？",
     "Jorvelさん、お疲れさまです。請求書に不備があるようです。支払いの手配を進めたいので、お手数ですがご確認のうえ、なるべく早めにご連絡いただけますでしょうか。",
     "Jorvelさん、請求書が間違っているようです。支払い手配のため、至急確認してもらえますか？",
     "Jorvelさん、請求書に誤りがあると思います。確認して、できるだけ早く返事をもらえますか？そのあとで支払いの手配をします。",
     "Jorvelさん\n\n請求書に問題があるようです。支払いの手配ができるよう、確認してできるだけ早くお知らせいただけますか？\n\nよろしくお願いします"},
    {"ko",
     "안녕하세요, Jorvel 님. 청구서에 문제가 있는 것 같아요. 결제를 준비할 수 있게 확인하고 최대한 빨리 알려 주실 수 있나요?",
     "안녕하세요, Jorvel 님. 청구서에 문제가 있는 것으로 보입니다. 결제를 진행할 수 있도록 검토하신 후 가능한 한 빨리 회신해 주시면 감사하겠습니다.",
     "Jorvel 님, 청구서가 잘못된 것 같아요. 결제 준비를 위해 빨리 확인해 주시겠어요?",
     "안녕하세요, Jorvel 님. 청구서에 오류가 있는 것 같아요. 확인하고 최대한 빨리 답해 주실 수 있나요? 그러면 결제를 준비할 수 있어요.",
     "안녕하세요, Jorvel 님.\n\n청구서에 문제가 있는 것 같습니다. 결제를 준비할 수 있도록 확인하신 후 최대한 빨리 알려 주시겠어요?\n\n감사합니다"},
    {"nb",
     "Hei Jorvel, jeg tror det er et problem med fakturaen. Kan du sjekke den og gi meg beskjed så fort "
     "som mulig, så jeg kan ordne betalingen?",
     "Hei Jorvel, jeg mener det er en feil i fakturaen. Kan du vennligst gå gjennom den og gi meg "
     "tilbakemelding snarest mulig, slik at jeg kan ordne betalingen?",
     "Jorvel, fakturaen ser feil ut. Kan du sjekke den raskt, så jeg kan ordne betalingen?",
     "Hei Jorvel, jeg tror fakturaen har en feil. Kan du sjekke den og svare meg så fort som mulig? Da kan "
     "jeg ordne betalingen.",
     "Hei Jorvel,\n\nJeg tror det er et problem med fakturaen. Kan du sjekke den og gi meg beskjed så "
     "snart som mulig, så jeg kan ordne betalingen?\n\nTakk"},
    {"nl",
     "Hoi Jorvel, ik denk dat er een probleem is met de factuur. Kun je hem controleren en me zo snel "
     "mogelijk laten weten, zodat ik de betaling kan regelen?",
     "Beste Jorvel, ik vermoed dat er iets niet klopt aan de factuur. Zou u deze willen controleren en mij "
     "zo spoedig mogelijk laten weten, zodat ik de betaling kan regelen?",
     "Jorvel, de factuur lijkt niet te kloppen. Kun je hem snel checken, zodat ik de betaling kan regelen?",
     "Hoi Jorvel, ik denk dat er een fout in de factuur staat. Kun je hem controleren en me zo snel "
     "mogelijk antwoorden? Dan kan ik de betaling regelen.",
     "Hoi Jorvel,\n\nIk denk dat er een probleem is met de factuur. Kun je hem controleren en me zo snel "
     "mogelijk laten weten, zodat ik de betaling kan regelen?\n\nBedankt"},
    {"pl",
     "Cześć Jorvelu, myślę, że jest problem z fakturą. Możesz ją sprawdzić i dać mi znać jak najszybciej, "
     "żebym mógł zorganizować płatność?",
     "Drogi Jorvelu, wydaje mi się, że w fakturze jest błąd. Czy mógłbyś ją sprawdzić i możliwie szybko "
     "dać mi znać, abym mógł zorganizować płatność?",
     "Jorvelu, faktura wygląda na błędną. Sprawdzisz ją szybko, żebym mógł zorganizować płatność?",
     "Cześć Jorvelu, myślę, że w fakturze jest błąd. Możesz ją sprawdzić i odpisać jak najszybciej? Wtedy "
     "zorganizuję płatność.",
     "Cześć Jorvelu,\n\nmyślę, że jest problem z fakturą. Czy możesz ją sprawdzić i dać mi znać jak "
     "najszybciej, żebym mógł zorganizować płatność?\n\nDzięki"},
    {"pt-BR",
     "Oi, Jorvel, acho que tem um problema com a fatura. Você pode verificar e me responder o mais rápido "
     "possível para eu organizar o pagamento?",
     "Olá, Jorvel. Acredito que haja um problema com a fatura. Você poderia, por gentileza, verificá-la e "
     "me dar um retorno assim que possível, para que eu possa organizar o pagamento?",
     "Jorvel, a fatura parece errada. Pode verificar logo para eu organizar o pagamento?",
     "Oi, Jorvel. Acho que a fatura tem um erro. Você pode verificar e me responder o quanto antes? Assim "
     "eu posso organizar o pagamento.",
     "Olá, Jorvel,\n\nAcho que há um problema com a fatura. Você poderia verificá-la e me responder o mais "
     "rápido possível, para que eu possa organizar o pagamento?\n\nAgradeço desde já"},
    {"pt-PT",
     "Olá, Jorvel, acho que há um problema com a fatura. Podes verificá-la e responder-me o mais rápido "
     "possível para eu poder organizar o pagamento?",
     "Olá, Jorvel. Creio que existe um problema com a fatura. Poderia verificá-la e dar-me uma resposta "
     "com a maior brevidade possível, para que eu possa organizar o pagamento?",
     "Jorvel, a fatura parece errada. Podes verificá-la já para eu organizar o pagamento?",
     "Olá, Jorvel. Acho que a fatura tem um erro. Podes verificá-la e responder-me o mais depressa "
     "possível? Assim posso organizar o pagamento.",
     "Olá, Jorvel,\n\nAcho que há um problema com a fatura. Podes verificá-la e responder-me logo que "
     "possível, para eu poder organizar o pagamento?\n\nAgradeço desde já"},
    {"ro",
     "Salut, Jorvel, cred că e o problemă cu factura. Poți s-o verifici și să-mi spui cât mai repede, ca "
     "să pot organiza plata?",
     "Bună ziua, Jorvel, consider că există o problemă cu factura. Ați putea, vă rog, să o verificați și "
     "să-mi comunicați cât mai curând posibil, pentru a putea organiza plata?",
     "Jorvel, factura pare greșită. O poți verifica repede, ca să pot organiza plata?",
     "Salut, Jorvel. Cred că factura are o greșeală. Poți s-o verifici și să-mi răspunzi cât mai repede? "
     "Apoi pot organiza plata.",
     "Salut, Jorvel,\n\nCred că e o problemă cu factura. Poți s-o verifici și să-mi spui cât mai repede, "
     "ca să pot organiza plata?\n\nMulțumesc"},
    {"ru",
     "Привет, Jorvel! Думаю, со счётом есть проблема. Можешь его проверить и сообщить мне как можно "
     "скорее, чтобы я мог организовать оплату?",
     "Здравствуйте, Jorvel! Полагаю, в счёте есть ошибка. Не могли бы вы проверить его и сообщить мне как "
     "можно скорее, чтобы я мог организовать оплату?",
     "Jorvel, счёт, похоже, неверный. Проверишь его срочно, чтобы я организовал оплату?",
     "Привет, Jorvel! Думаю, в счёте есть ошибка. Можешь его проверить и ответить как можно скорее? Тогда "
     "я смогу организовать оплату.",
     "Привет, Jorvel!\n\nДумаю, со счётом есть проблема. Можешь его проверить и сообщить мне как можно "
     "скорее, чтобы я мог организовать оплату?\n\nСпасибо"},
    {"sv",
     "Hej Jorvel, jag tror att det är ett problem med fakturan. Kan du kolla den och meddela mig så snart "
     "som möjligt, så att jag kan ordna betalningen?",
     "Hej Jorvel, jag tror att det finns ett fel i fakturan. Skulle du vänligen kunna granska den och "
     "återkomma så snart som möjligt, så att jag kan ordna betalningen?",
     "Jorvel, fakturan verkar fel. Kan du kolla den snabbt så att jag kan ordna betalningen?",
     "Hej Jorvel, jag tror att fakturan har ett fel. Kan du kolla den och svara mig så snart som möjligt? "
     "Då kan jag ordna betalningen.",
     "Hej Jorvel,\n\nJag tror att det är ett problem med fakturan. Kan du kolla den och höra av dig så "
     "snart som möjligt, så att jag kan ordna betalningen?\n\nTack"},
    {"th",
     "สวัสดีครับ Jorvel ผมคิดว่าใบแจ้งหนี้มีปัญหา ช่วยตรวจสอบแล้วบอกผมโดยเร็วที่สุดได้ไหมครับ "
     "ผมจะได้จัดการเรื่องการชำระเงิน",
     "เรียนคุณ Jorvel ผมเชื่อว่าใบแจ้งหนี้มีข้อผิดพลาด รบกวนช่วยตรวจสอบและแจ้งกลับโดยเร็วที่สุด "
     "เพื่อที่ผมจะได้ดำเนินการชำระเงินครับ",
     "Jorvel ใบแจ้งหนี้น่าจะผิด ช่วยเช็กด่วนได้ไหมครับ ผมจะได้จัดการชำระเงิน",
     "สวัสดีครับ Jorvel ผมคิดว่าใบแจ้งหนี้มีข้อผิดพลาด ช่วยตรวจสอบและตอบกลับโดยเร็วที่สุดได้ไหมครับ "
     "จากนั้นผมจะจัดการเรื่องการชำระเงินได้",
     "สวัสดีครับคุณ Jorvel\n\nผมคิดว่าใบแจ้งหนี้มีปัญหา รบกวนช่วยตรวจสอบและแจ้งผมโดยเร็วที่สุด "
     "ผมจะได้จัดการเรื่องการชำระเงินครับ\n\nขอบคุณครับ"},
    {"tr",
     "Merhaba Jorvel, sanırım faturada bir sorun var. Ödemeyi ayarlayabilmem için kontrol edip bana en "
     "kısa sürede haber verebilir misin?",
     "Merhaba Jorvel, faturada bir sorun olduğunu düşünüyorum. Ödemeyi ayarlayabilmem için faturayı "
     "inceleyip en kısa zamanda bana dönüş yapabilir misiniz?",
     "Jorvel, fatura hatalı görünüyor. Ödemeyi ayarlamam için hemen kontrol eder misin?",
     "Merhaba Jorvel, bence faturada bir hata var. Kontrol edip bana olabildiğince çabuk cevap verebilir "
     "misin? Sonra ödemeyi ayarlayabilirim.",
     "Merhaba Jorvel,\n\nSanırım faturada bir sorun var. Ödemeyi ayarlayabilmem için kontrol edip bana en "
     "kısa sürede haber verebilir misin?\n\nTeşekkürler"},
    {"uk",
     "Привіт, Jorvel! Думаю, з рахунком є проблема. Можеш його перевірити й повідомити мені якнайшвидше, "
     "щоб я міг організувати оплату?",
     "Добрий день, Jorvel! Вважаю, що в рахунку є помилка. Чи не могли б ви перевірити його та повідомити "
     "мені якнайшвидше, щоб я міг організувати оплату?",
     "Jorvel, рахунок, схоже, неправильний. Перевіриш його терміново, щоб я організував оплату?",
     "Привіт, Jorvel! Думаю, у рахунку є помилка. Можеш його перевірити й відповісти якнайшвидше? Тоді я "
     "зможу організувати оплату.",
     "Привіт, Jorvel!\n\nДумаю, з рахунком є проблема. Можеш його перевірити й повідомити мені "
     "якнайшвидше, щоб я міг організувати оплату?\n\nДякую"},
    {"vi",
     "Chào Jorvel, mình nghĩ hóa đơn có vấn đề. Bạn kiểm tra giúp mình và báo lại sớm nhất có thể để mình "
     "sắp xếp thanh toán nhé?",
     "Kính gửi anh Jorvel, tôi cho rằng hóa đơn có sai sót. Anh vui lòng kiểm tra và phản hồi sớm nhất có "
     "thể để tôi sắp xếp việc thanh toán.",
     "Jorvel, hóa đơn có vẻ sai. Bạn kiểm tra gấp giúp để mình sắp xếp thanh toán nhé?",
     "Chào Jorvel, mình nghĩ hóa đơn có lỗi. Bạn kiểm tra và trả lời mình sớm nhất có thể nhé? Sau đó mình "
     "sẽ sắp xếp thanh toán.",
     "Chào Jorvel,\n\nMình nghĩ hóa đơn có vấn đề. Bạn kiểm tra giúp và báo lại cho mình sớm nhất có thể "
     "để mình sắp xếp thanh toán nhé.\n\nCảm ơn bạn"},
    {"zh-Hans",
     "嗨，Jorvel，我觉得发票有问题。你能检查一下并尽快告诉我吗？这样我就可以安排付款了。",
     "Jorvel，您好！我认为这张发票可能有误。烦请您核查，并尽早回复我，以便我安排付款。",
     "Jorvel，发票似乎有误，请尽快核对，以便我安排付款。",
     "嗨，Jorvel。我觉得发票有一个错误。你能检查一下，并尽快回复我吗？之后我就可以安排付款了。",
     "Jorvel，你好！\n\n我觉得这张发票有问题。你能检查一下并尽快告诉我吗？这样我就可以安排付款了。\n\n谢谢"},
    {"zh-Hant",
     "嗨，Jorvel，我覺得發票有問題。你能檢查一下並儘快告訴我嗎？這樣我就可以安排付款了。",
     "Jorvel，您好！我認為這張發票可能有誤。煩請您核對，並儘早回覆我，以便我安排付款。",
     "Jorvel，發票似乎有誤，請儘快核對，以便我安排付款。",
     "嗨，Jorvel。我覺得發票有一個錯誤。你能檢查一下，並儘快回覆我嗎？之後我就可以安排付款了。",
     "Jorvel，你好！\n\n我覺得這張發票有問題。你能檢查一下並儘快告訴我嗎？這樣我就可以安排付款了。\n\n謝謝"},
};
// Same rule as for the practice table, but the two counts differ, 31 here against nine there, so
// an index into one table means nothing in the other: index 0 is "ar" here and "en-US" there. Rows
// are to be matched by their code, whose spelling, including case and hyphen as in "pt-BR" or
// "zh-Hans", must therefore be identical in both tables. A new practice language needs an entry
// row with the same code, or its text has no prepared results; the compiler checks neither this
// nor that codes are unique.
const std::size_t entryCount = std::size(entries);
// clang-format on

} // namespace DemoTextTables
