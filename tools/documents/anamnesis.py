"""The blank anamnesis card: a medical history form that the practitioner fills in for a
participant (complaints, history of the illness and of life, allergies, objective status by
organ system), with lines and table cells to write in."""

from rtfdoc import CM, Document, B, I

NAVY = (31, 56, 100)
FILL = (232, 238, 247)
RULE = (140, 140, 140)
LINE_SIZE = 16  # pt: the font size of a blank line, which makes it tall enough to write on


def lines(d, count, label=None, label_width=None):
    """Ruled lines to write on, optionally headed by a label on the first one."""
    w = d.text_width
    if label:
        lw = label_width or int(w * 0.36)
        rows = [[label, ""]] + [[""] for _ in range(count - 1)]
        spans = {(r, 0): 2 for r in range(1, count)}
        d.table(rows, [lw, w - lw], only_bottom=True, spans=spans, border=RULE,
                blank_size=LINE_SIZE)
    else:
        d.table([[""] for _ in range(count)], [w], only_bottom=True, border=RULE,
                blank_size=LINE_SIZE)


def build():
    d = Document(base_size=11, title="Анамнестическая карточка")
    w = d.text_width

    d.para("АНАМНЕСТИЧЕСКАЯ КАРТОЧКА", align="c", size=16, bold=True, color=NAVY, after=60)
    d.para("участника обследования", align="c", size=12, color=NAVY, after=200)

    half = int(w * 0.32)
    d.table([
        ["Фамилия, имя, отчество", ""],
        ["Дата рождения (возраст)", ""],
        ["Пол", "мужской \u25a1      женский \u25a1"],
        ["Профессия, место работы", ""],
        ["Контактный телефон", ""],
        ["Дата заполнения", ""],
    ], [half, w - half], fills={(r, 0): FILL for r in range(6)}, border=RULE,
        blank_size=LINE_SIZE)

    d.heading("1. Жалобы", level=2, color=NAVY)
    d.para(I("Основные жалобы на момент обследования, их характер, время появления, с чем "
             "связаны, чем облегчаются.", size=9), after=0)
    lines(d, 5)

    d.heading("2. Анамнез заболевания", level=2, color=NAVY)
    lines(d, 2, "Когда и как началось")
    lines(d, 2, "Течение, обострения")
    lines(d, 2, "Проведённые обследования")
    lines(d, 2, "Лечение и его результат")

    d.heading("3. Анамнез жизни", level=2, color=NAVY)
    lines(d, 2, "Перенесённые заболевания")
    lines(d, 1, "Операции, травмы")
    lines(d, 1, "Хронические заболевания")
    lines(d, 2, "Наследственность")
    lines(d, 1, "Условия труда и быта")
    lines(d, 1, "Питание, режим дня")
    lines(d, 1, "Физическая активность")
    lines(d, 1, "Сон")
    d.para(["Курение: нет \u25a1  да \u25a1 ________ сигарет в день, стаж ______ лет"],
           before=120, after=60)
    d.para(["Алкоголь: не употребляет \u25a1  редко \u25a1  регулярно \u25a1"], after=60)
    lines(d, 1, "Для женщин: менструальный цикл, беременности, роды, менопауза")

    d.heading("4. Аллергологический анамнез", level=2, color=NAVY)
    d.para("Аллергические реакции: нет \u25a1  есть \u25a1", after=60)
    lines(d, 1, "Лекарственные препараты")
    lines(d, 1, "Пищевые продукты")
    lines(d, 1, "Растения, пыльца, эфирные масла")
    lines(d, 1, "Бытовые, животные, укусы насекомых")
    lines(d, 1, "Проявления реакции")

    d.heading("5. Принимаемые лекарственные препараты и БАД", level=2, color=NAVY)
    lines(d, 3)

    d.heading("6. Объективный статус", level=2, color=NAVY)
    first = int(w * 0.34)
    systems = [
        ("Общее состояние", "удовлетворительное \u25a1  средней тяжести \u25a1"),
        ("Рост, вес, индекс массы тела", "рост ______ см   вес ______ кг   ИМТ ______"),
        ("Телосложение", "астеническое \u25a1  нормостеническое \u25a1  "
                         "гиперстеническое \u25a1"),
        ("Температура тела", "________ \u00b0C"),
        ("Кожные покровы и видимые слизистые", ""),
        ("Подкожная клетчатка, отёки", ""),
        ("Лимфатические узлы", ""),
        ("Костно-мышечная система, суставы", ""),
        ("Органы дыхания", "ЧДД ______ в мин"),
        ("Сердечно-сосудистая система", "АД ______ / ______ мм рт. ст.   ЧСС ______ в мин   "
                                        "пульс: ритмичный \u25a1  аритмичный \u25a1"),
        ("Органы пищеварения (язык, живот, печень), стул", ""),
        ("Мочевыделительная система", ""),
        ("Эндокринная система, щитовидная железа", ""),
        ("Нервная система и органы чувств", ""),
        ("Психоэмоциональное состояние", ""),
    ]
    rows = [["Система органов", "Данные осмотра"]]
    for name, prompt in systems:
        rows.append([name, [[prompt], [""]] if prompt else ""])
    d.table(rows, [first, w - first], header_rows=1, header_fill=FILL, border=RULE,
            empty_lines={r: 1 for r in range(1, len(rows))}, blank_size=LINE_SIZE)

    d.heading("7. Предварительное заключение и рекомендации", level=2, color=NAVY)
    lines(d, 5)

    d.para(["Дата ____________________", "\t", "Подпись специалиста ____________________"],
           tabs=[w // 2], before=360, after=0)
    return d
