<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>ExportCaptionsVC</name>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>内容为空</source>
        <translation>The content is empty</translation>
    </message>
    <message>
        <source>拷贝完成</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>保存srt文件</source>
        <translation>Save srt file</translation>
    </message>
    <message>
        <source>保存txt文件</source>
        <translation>Save txt file</translation>
    </message>
    <message>
        <source>Files (*.srt)</source>
        <translation>Files (*.srt)</translation>
    </message>
    <message>
        <source>Files (*.txt)</source>
        <translation>Files (*.txt)</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>ExportCaptionsVCClass</name>
    <message>
        <source>字幕输出排版方式：</source>
        <translation>Subtitle layout:</translation>
    </message>
    <message>
        <source>仅输出原文</source>
        <translation>Original text only</translation>
    </message>
    <message>
        <source>仅输出译文</source>
        <translation>Translation only</translation>
    </message>
    <message>
        <source>输出双语字幕(译文排下方)</source>
        <translation>Bilingual subtitles (translation below)</translation>
    </message>
    <message>
        <source>输出双语字幕(译文排上方)</source>
        <translation>Bilingual subtitles (translation above)</translation>
    </message>
    <message>
        <source>字幕类型：</source>
        <translation>Subtitle type:</translation>
    </message>
    <message>
        <source>结果预览：</source>
        <translation>Preview:</translation>
    </message>
    <message>
        <source>拷贝</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
</context>
<context>
    <name>MyWhisperUtils</name>
    <message>
        <source>Whisper模型CPU+GPU(声学识别)</source>
        <translation>WhisperCPU+GPU(Acoustic identification)</translation>
    </message>
</context>
<context>
    <name>MyPPOCRUtils</name>
    <message>
        <source>PaddleOCR(光学识别)</source>
        <translation>PaddleOCR (Optical Identification)</translation>
    </message>
</context>
<context>
    <name>MyWinOCRUtils</name>
    <message>
        <source>QuorvinOCR.2(光学识别)</source>
        <translation>QuorvinOCR.2(optical identification)</translation>
    </message>
</context>
<context>
    <name>My_video_subORC</name>
    <message>
        <source>PaddleOCR模型(光学识别)</source>
        <translation>PaddleOCR model (optical recognition)</translation>
    </message>
    <message>
        <source>未配置好</source>
        <translation>is not ready yet</translation>
    </message>
    <message>
        <source>配置完成重新添加文件</source>
        <translation>The configuration is complete and the files are added again</translation>
    </message>
    <message>
        <source>是否去配置</source>
        <translation>Whether to jump to the setting page for setting</translation>
    </message>
    <message>
        <source>去配置</source>
        <translation>to setting</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Whisper模型(声学识别)</source>
        <translation>Whisper(Acoustic identification)</translation>
    </message>
</context>
<context>
    <name>SRTCustomItem</name>
    <message>
        <source>error format &apos;00:00:00,000&apos;</source>
        <translation>error format &apos;00:00:00,000&apos;</translation>
    </message>
    <message>
        <source>插入当前时间点</source>
        <translation>Insert current time</translation>
    </message>
    <message>
        <source>识别当前时间内容</source>
        <translation>Recognize the current frame</translation>
    </message>
</context>
<context>
    <name>SRTCustomItemClass</name>
    <message>
        <source>译文</source>
        <translation>Translation</translation>
    </message>
</context>
<context>
    <name>SRTQListWidget</name>
    <message>
        <source>新建字幕块</source>
        <translation>New subtitle block</translation>
    </message>
</context>
<context>
    <name>SrtFindVC</name>
    <message>
        <source>查找和替换</source>
        <translation>Find and replace</translation>
    </message>
    <message>
        <source>没有查到 %1 匹配内容</source>
        <translation>No match for %1</translation>
    </message>
    <message>
        <source>先查找</source>
        <translation>Search first</translation>
    </message>
    <message>
        <source>请先查找</source>
        <translation>Please search first</translation>
    </message>
</context>
<context>
    <name>SrtFindVCClass</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>查找内容：</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>替换内容：</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>替换全部</source>
        <translation>Replace all</translation>
    </message>
    <message>
        <source>查找上一处</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>查找下一处</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>VideoQtWidgetsClass</name>
    <message>
        <source>主要语言</source>
        <translation>language</translation>
    </message>
    <message>
        <source>识别间隔</source>
        <translation>recognition rate</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>preview</translation>
    </message>
    <message>
        <source>保存返回列表</source>
        <translation>save return list</translation>
    </message>
</context>
</TS>
